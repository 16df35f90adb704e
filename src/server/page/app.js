// The page of kezd: translation as you type, a word box with completion and
// lookup, the dictionary's size and, when the service allows editing, a form
// that adds a pair. It talks to kezd's own API only (the page's
// Content-Security-Policy allows nothing else) and builds every piece of
// text it shows from DOM text nodes, never from HTML.
'use strict';

(function () {
  const TRANSLATE_DELAY_MS = 250;
  const SUGGEST_DELAY_MS = 150;

  const el = (id) => document.getElementById(id);
  const ui = {
    size: el('size'),
    direction: el('direction'),
    swap: el('swap'),
    caseMode: el('case'),
    source: el('source'),
    translation: el('translation'),
    copy: el('copy'),
    status: el('status'),
    wordColumn: el('word-column'),
    word: el('word'),
    wordList: el('word-list'),
    lookup: el('lookup'),
    edit: el('edit'),
    addForm: el('add-form'),
    addEnglish: el('add-english'),
    addGalactic: el('add-galactic'),
    tokenField: el('token-field'),
    token: el('add-token'),
  };

  // ---- Talking to kezd ----

  // An answer other than 2xx, with the service's own message.
  class ApiError extends Error {
    constructor(status, message) {
      super(message);
      this.status = status;
    }
  }

  // fetch() a path of the service and read its JSON answer; throws an
  // ApiError carrying the answer's "error" text when the status is not 2xx.
  async function requestJson(path, options) {
    const response = await fetch(path, options);
    let body = null;
    try {
      body = await response.json();
    } catch (e) {
      body = null;
    }
    if (!response.ok) {
      const message = body && typeof body.error === 'string' ? body.error : response.statusText;
      throw new ApiError(response.status, `${response.status} ${message}`);
    }
    return body;
  }

  function postJson(path, fields, headers) {
    return requestJson(path, {
      method: 'POST',
      headers: Object.assign({ 'Content-Type': 'application/json' }, headers || {}),
      body: JSON.stringify(fields),
    });
  }

  // ---- The status line ----

  function showStatus(message) {
    ui.status.classList.remove('error');
    ui.status.textContent = message;
  }

  function showError(message) {
    ui.status.classList.add('error');
    ui.status.textContent = `Error: ${message}`;
  }

  // An error shown earlier is no longer true once a request succeeds.
  function clearError() {
    if (ui.status.classList.contains('error')) showStatus('');
  }

  // ---- The dictionary's size and whether editing is on ----

  async function refreshHealth() {
    try {
      const health = await requestJson('health');
      ui.size.textContent = `Dictionary: ${health.pairs.toLocaleString('en')} pairs`;
      ui.edit.hidden = health.editing !== true;
    } catch (e) {
      ui.size.textContent = 'Dictionary: unknown size';
      showError(`the service did not answer (${e.message})`);
    }
  }

  // ---- Translation ----

  let translateTimer = 0;
  let translateSerial = 0; // the newest request; older answers are dropped
  let translateAbort = null;

  // The request's fields for the chosen direction and case.
  function translationFields(text) {
    const fields = { q: text, format: 'text', case: ui.caseMode.value, unknown: true };
    if (ui.direction.value === 'auto') {
      fields.direction = 'auto';
    } else {
      const [source, target] = ui.direction.value.split('-');
      fields.source = source;
      fields.target = target;
    }
    return fields;
  }

  function scheduleTranslate() {
    clearTimeout(translateTimer);
    translateTimer = setTimeout(translateNow, TRANSLATE_DELAY_MS);
  }

  async function translateNow() {
    clearTimeout(translateTimer);
    const serial = ++translateSerial;
    if (translateAbort) translateAbort.abort();
    const text = ui.source.value;
    if (text === '') {
      translateAbort = null;
      renderTranslation('', []);
      return;
    }
    translateAbort = new AbortController();
    ui.translation.setAttribute('aria-busy', 'true');
    try {
      const answer = await requestJson('translate', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify(translationFields(text)),
        signal: translateAbort.signal,
      });
      if (serial !== translateSerial) return;
      renderTranslation(answer.translatedText, answer.unknown || []);
      clearError();
    } catch (e) {
      if (serial !== translateSerial || e.name === 'AbortError') return;
      showError(`translation failed: ${e.message}`);
    } finally {
      if (serial === translateSerial) ui.translation.removeAttribute('aria-busy');
    }
  }

  // Shows TEXT with each [start, length] of UNKNOWN in a <mark>. The offsets
  // count UTF-16 code units, as JavaScript's string indexes do.
  function renderTranslation(text, unknown) {
    const parts = document.createDocumentFragment();
    let at = 0;
    for (const [start, length] of unknown) {
      if (start < at) continue;
      if (start > at) parts.append(text.slice(at, start));
      const mark = document.createElement('mark');
      mark.textContent = text.slice(start, start + length);
      parts.append(mark);
      at = start + length;
    }
    if (at < text.length) parts.append(text.slice(at));
    ui.translation.replaceChildren(parts);
    ui.translation.dataset.text = text;
  }

  function currentTranslation() {
    return ui.translation.dataset.text || '';
  }

  // English → Galactic becomes Galactic → English and back (automatic stays
  // automatic), and the translation becomes the text to translate.
  function swap() {
    const reversed = { 'en-qga': 'qga-en', 'qga-en': 'en-qga', auto: 'auto' };
    ui.direction.value = reversed[ui.direction.value];
    followDirection();
    ui.source.value = currentTranslation();
    translateNow();
  }

  // ---- Copying the translation ----

  async function copyTranslation() {
    const text = currentTranslation();
    if (text === '') {
      showStatus('Nothing to copy yet.');
      return;
    }
    try {
      if (!navigator.clipboard) throw new Error('no clipboard');
      await navigator.clipboard.writeText(text);
    } catch (e) {
      if (!copyBySelection(text)) {
        showError('the browser did not let the page copy; select the translation and copy it.');
        return;
      }
    }
    showStatus('Translation copied.');
  }

  // Where the clipboard API is missing (a page not served over https or
  // from this machine, an older browser): a hidden text area, selected and
  // copied, and focus given back.
  function copyBySelection(text) {
    const area = document.createElement('textarea');
    area.value = text;
    area.setAttribute('readonly', '');
    area.className = 'offscreen';
    document.body.append(area);
    area.select();
    let copied = false;
    try {
      copied = document.execCommand('copy');
    } catch (e) {
      copied = false;
    }
    area.remove();
    ui.copy.focus();
    return copied;
  }

  // ---- The word box: a combobox whose listbox holds the completions ----

  let suggestTimer = 0;
  let suggestSerial = 0;
  let activeOption = -1;

  // The word box completes words of the language being translated from.
  function followDirection() {
    if (ui.direction.value !== 'auto') ui.wordColumn.value = ui.direction.value.split('-')[0];
  }

  function options() {
    return Array.from(ui.wordList.children);
  }

  function listOpen() {
    return !ui.wordList.hidden;
  }

  function scheduleSuggest() {
    clearTimeout(suggestTimer);
    suggestTimer = setTimeout(suggest, SUGGEST_DELAY_MS);
  }

  async function suggest() {
    clearTimeout(suggestTimer);
    const serial = ++suggestSerial;
    const prefix = ui.word.value.trim();
    if (prefix === '') {
      closeList();
      return;
    }
    const query = new URLSearchParams({ prefix, source: ui.wordColumn.value });
    try {
      const words = await requestJson(`suggest?${query}`);
      if (serial !== suggestSerial) return;
      showSuggestions(words);
      clearError();
    } catch (e) {
      if (serial === suggestSerial) showError(`no completions: ${e.message}`);
    }
  }

  function showSuggestions(words) {
    const items = words.map((word, i) => {
      const item = document.createElement('li');
      item.id = `word-option-${i}`;
      item.setAttribute('role', 'option');
      item.setAttribute('aria-selected', 'false');
      item.textContent = word;
      return item;
    });
    ui.wordList.replaceChildren(...items);
    activeOption = -1;
    ui.word.removeAttribute('aria-activedescendant');
    const open = items.length > 0;
    ui.wordList.hidden = !open;
    ui.word.setAttribute('aria-expanded', String(open));
  }

  function closeList() {
    suggestSerial++; // an answer still on its way is no longer wanted
    clearTimeout(suggestTimer);
    ui.wordList.hidden = true;
    ui.word.setAttribute('aria-expanded', 'false');
    ui.word.removeAttribute('aria-activedescendant');
    activeOption = -1;
  }

  // Makes option INDEX the active one (wrapping around at both ends); focus
  // stays in the box, aria-activedescendant says which option is meant.
  function setActive(index) {
    const all = options();
    if (all.length === 0) return;
    activeOption = (index + all.length) % all.length;
    all.forEach((item, i) => {
      const active = i === activeOption;
      item.setAttribute('aria-selected', String(active));
      item.classList.toggle('active', active);
    });
    const chosen = all[activeOption];
    ui.word.setAttribute('aria-activedescendant', chosen.id);
    chosen.scrollIntoView({ block: 'nearest' });
  }

  function chooseWord(word) {
    ui.word.value = word;
    closeList();
    lookUp(word);
  }

  function onWordKey(event) {
    switch (event.key) {
      case 'ArrowDown':
        event.preventDefault();
        if (listOpen()) setActive(activeOption + 1);
        else suggest();
        break;
      case 'ArrowUp':
        if (!listOpen()) return;
        event.preventDefault();
        setActive(activeOption - 1);
        break;
      case 'Enter':
        event.preventDefault();
        if (listOpen() && activeOption >= 0) chooseWord(options()[activeOption].textContent);
        else if (ui.word.value.trim() !== '') chooseWord(ui.word.value.trim());
        break;
      case 'Escape':
        if (!listOpen()) return;
        event.preventDefault();
        closeList();
        break;
      default:
        break;
    }
  }

  function onOptionClick(event) {
    const item = event.target.closest('[role="option"]');
    if (item) chooseWord(item.textContent);
    ui.word.focus();
  }

  // ---- Lookup of the chosen word ----

  async function lookUp(word) {
    try {
      const answer = await requestJson(`lookup?${new URLSearchParams({ word })}`);
      if (ui.word.value.trim() !== word) return; // another word was chosen meanwhile
      showLookup(answer);
      clearError();
    } catch (e) {
      showError(`lookup failed: ${e.message}`);
    }
  }

  function showLookup(answer) {
    ui.lookup.replaceChildren(
      lookupColumn(`“${answer.word}” as English`, answer.english, 'english', 'galactic'),
      lookupColumn(`“${answer.word}” as Galactic`, answer.galactic, 'galactic', 'english'),
    );
  }

  // One column's matches: each pair as FROM → TO, how it matched, and the
  // one kez uses marked.
  function lookupColumn(title, pairs, from, to) {
    const column = document.createElement('div');
    column.className = 'column';
    const heading = document.createElement('h3');
    heading.textContent = title;
    column.append(heading);
    if (pairs.length === 0) {
      const none = document.createElement('p');
      none.className = 'hint';
      none.textContent = 'No pair.';
      column.append(none);
      return column;
    }
    const list = document.createElement('ul');
    for (const pair of pairs) {
      const item = document.createElement('li');
      item.append(`${pair[from]} → ${pair[to]}`);
      if (pair.match === 'folded') item.append(' (other case)');
      if (pair.winner) {
        item.classList.add('winner');
        const badge = document.createElement('strong');
        badge.className = 'badge';
        badge.textContent = 'used';
        item.append(' ', badge);
      }
      list.append(item);
    }
    column.append(list);
    return column;
  }

  // ---- Adding a pair ----

  // The edit token, asked once and kept here only: never in a cookie, web
  // storage or a URL, so it is gone when the tab closes.
  let editToken = null;

  function askForToken() {
    editToken = null;
    ui.token.value = '';
    ui.tokenField.hidden = false;
  }

  function firstEmpty() {
    for (const input of [ui.addEnglish, ui.addGalactic]) {
      if (input.value.trim() === '') return input;
    }
    if (editToken === null && ui.token.value === '') return ui.token;
    return null;
  }

  async function addPair(event) {
    event.preventDefault();
    const empty = firstEmpty();
    if (empty) {
      showError(`${empty.labels[0].textContent} is empty.`);
      empty.focus();
      return;
    }
    if (editToken === null) {
      editToken = ui.token.value;
      ui.token.value = '';
    }
    const pair = { english: ui.addEnglish.value.trim(), galactic: ui.addGalactic.value.trim() };
    try {
      const added = await postJson('pairs', pair, { Authorization: `Bearer ${editToken}` });
      ui.tokenField.hidden = true;
      ui.addEnglish.value = '';
      ui.addGalactic.value = '';
      ui.addEnglish.focus();
      const size = added.pairs.toLocaleString('en');
      showStatus(`Added ${added.english} → ${added.galactic}; the dictionary has ${size} pairs.`);
      await refreshHealth();
      translateNow();
    } catch (e) {
      if (e.status === 401 || e.status === 403) {
        askForToken();
        showError(`the edit token was refused (${e.message}); enter it again.`);
        ui.token.focus();
      } else {
        showError(`the pair was not added: ${e.message}`);
      }
    }
  }

  // ---- Wiring ----

  function start() {
    ui.source.addEventListener('input', scheduleTranslate);
    ui.direction.addEventListener('change', () => {
      followDirection();
      translateNow();
    });
    ui.caseMode.addEventListener('change', translateNow);
    ui.swap.addEventListener('click', swap);
    ui.copy.addEventListener('click', copyTranslation);

    ui.word.addEventListener('input', scheduleSuggest);
    ui.word.addEventListener('keydown', onWordKey);
    ui.word.addEventListener('blur', closeList);
    ui.wordColumn.addEventListener('change', closeList);
    // Pressing an option would take the focus from the box (and close the
    // list) before the click arrives.
    ui.wordList.addEventListener('mousedown', (event) => event.preventDefault());
    ui.wordList.addEventListener('click', onOptionClick);

    ui.addForm.addEventListener('submit', addPair);

    followDirection();
    refreshHealth();
    if (ui.source.value !== '') translateNow(); // text kept by the browser on reload
  }

  start();
})();
