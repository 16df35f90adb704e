// client.mjs: the npm package libretranslate, a client of the LibreTranslate
// API written by others, against kezd at BASE_URL; run by client_test.sh.
//
//   node client.mjs BASE_URL CLIENT_DIR CASES_DIR
//
// CLIENT_DIR is where install_client.sh installed the package; CASES_DIR
// holds the texts and what kezcat writes for them:
//   en1, en2        English texts
//   en1.qga, en2.qga    kezcat -e of each
//   en1.qga.en      kezcat -g of en1.qga
// The package has translate() only (it reads GET /languages first to check
// the languages); /detect and /languages are also asked with Node's own
// fetch. Prints one line per check; exit status 0 when all passed, 1 when
// one failed.
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { isDeepStrictEqual } from 'node:util';

const [baseUrl, clientDir, casesDir] = process.argv.slice(2);
if (!casesDir) {
  console.error('usage: node client.mjs BASE_URL CLIENT_DIR CASES_DIR');
  process.exit(2);
}
const { translate } = createRequire(join(clientDir, 'package.json'))('libretranslate');
const text = (name) => readFileSync(join(casesDir, name), 'utf8');

let failures = 0;
function check(name, got, expected) {
  if (isDeepStrictEqual(got, expected)) {
    console.log(`ok: ${name}`);
  } else {
    failures++;
    console.log(`FAIL: ${name}\n  expected ${JSON.stringify(expected)}\n  got      ${JSON.stringify(got)}`);
  }
}

async function run(name, body) {
  try {
    await body();
  } catch (err) {
    failures++;
    console.log(`FAIL: ${name}: ${err.stack || err}`);
  }
}

const apiurl = baseUrl;

await run('translate', async () => {
  check('en -> qga is kezcat -e',
    await translate({ query: text('en1'), source: 'en', target: 'qga', apiurl }), text('en1.qga'));
  check('qga -> en is kezcat -g',
    await translate({ query: text('en1.qga'), source: 'qga', target: 'en', apiurl }), text('en1.qga.en'));
  // The client's own default source is auto.
  check('auto -> qga of English is kezcat -e',
    await translate({ query: text('en1'), target: 'qga', apiurl }), text('en1.qga'));
  // Its types say a string, but it sends what it is given: LibreTranslate
  // takes an array too.
  check('an array en -> qga is kezcat -e of each',
    await translate({ query: [text('en1'), text('en2')], source: 'en', target: 'qga', apiurl }),
    [text('en1.qga'), text('en2.qga')]);
});

await run('a language the service lacks', async () => {
  let refused = null;
  try {
    await translate({ query: 'hello', source: 'en', target: 'fr', apiurl });
  } catch (err) {
    refused = err instanceof TypeError ? 'TypeError' : String(err);
  }
  check('the client refuses fr by what /languages lists', refused, 'TypeError');
});

async function json(path, init) {
  const res = await fetch(new URL(path, baseUrl), init);
  return {
    status: res.status,
    type: res.headers.get('content-type'),
    body: await res.json(),
  };
}

await run('languages', async () => {
  const got = await json('/languages');
  check('GET /languages', got, {
    status: 200,
    type: 'application/json',
    body: [
      { code: 'en', name: 'English', targets: ['qga'] },
      { code: 'qga', name: 'Galactic', targets: ['en'] },
    ],
  });
});

await run('detect', async () => {
  for (const [name, language] of [['en1', 'en'], ['en1.qga', 'qga']]) {
    const got = await json('/detect', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ q: text(name) }),
    });
    const answers = Array.isArray(got.body) ? got.body : [];
    const confidences = answers.map((a) => a.confidence);
    check(`POST /detect of ${name}: status`, got.status, 200);
    check(`POST /detect of ${name}: the languages, best first`,
      answers.map((a) => a.language), language === 'en' ? ['en', 'qga'] : ['qga', 'en']);
    check(`POST /detect of ${name}: integer confidences 0-100, best first`,
      confidences.every((c) => Number.isInteger(c) && c >= 0 && c <= 100) &&
        confidences[0] >= confidences[1], true);
  }
});

process.exit(failures ? 1 : 0);
