#!/usr/bin/env python3
"""kezd's page in a real browser: headless Chromium, driven by Selenium.

Usage: browser_test.py KEZD DICT OUTDIR KEZCAT

Starts KEZD with editing on, over a copy of DICT, on a free port of
127.0.0.1, and then, by keyboard alone (Tab, Enter, arrows; no clicks), in
one pass: walks the page's tab order, types a sentence with punctuation and
words the dictionary lacks and compares its translation with KEZCAT's (the
lacking words in <mark>s) and with strict case, swaps the direction,
copies the translation, completes a word in the word box and looks it up,
and adds a pair (a wrong edit token first, then the right one) that the
next translation uses. Then
it checks a phone-sized window for horizontal scrolling and a single column,
and the highlighting of text beyond the Basic Multilingual Plane. Screenshots
go to OUTDIR: page-wide.png and page-phone.png (page-failure.png when a
check fails).

Exit status: 0 when all checks pass, 1 when one fails, 2 for a usage error,
77 (with "SKIPPED: reason") when Chromium, its driver or Selenium is missing.
"""

import base64
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

SKIP = 77
WAIT_SECONDS = 15
TOKEN = 'page-test-token-4f1c'

# English, with punctuation of several kinds and two words the dictionary
# lacks ("naïve", "zzyzx").
SENTENCE = '“Hello”, world — a naïve zzyzx cat is here!'
UNKNOWN_WORDS = ['naïve', 'zzyzx']
# The pair added from the page: the galactic "zzyzx" of the swapped text
# then translates.
NEW_ENGLISH, NEW_GALACTIC = 'frobnicate', 'zzyzx'
# Each control that takes the focus, in the order Tab visits them.
TAB_ORDER = ['direction', 'swap', 'case', 'source', 'translation', 'copy', 'word-column',
             'word', 'add-english', 'add-galactic', 'add-token', 'add']


class CheckFailed(Exception):
    pass


def skip(reason):
    print(f'SKIPPED: {reason}')
    sys.exit(SKIP)


def check(condition, message):
    if not condition:
        raise CheckFailed(message)
    print(f'ok: {message}')


def kezcat(program, options, dictionary, text):
    """What `kezcat OPTIONS -f DICT` writes for TEXT: the page must show the same."""
    done = subprocess.run([program, options, '-f', dictionary], input=text.encode(),
                          capture_output=True, check=True)
    return done.stdout.decode()


class Kezd:
    """kezd on a free port of 127.0.0.1, its log in a file."""

    def __init__(self, program, dictionary, token_file, log_path):
        self.log_path = log_path
        with open(log_path, 'wb') as log:
            self.process = subprocess.Popen(
                [program, '-f', dictionary, '--edit-token', token_file,
                 '--listen', '127.0.0.1:0'],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log)
        try:
            self.url = self._wait_for_listening()
        except CheckFailed:
            self.stop()
            raise

    def _wait_for_listening(self):
        deadline = time.monotonic() + WAIT_SECONDS
        prefix = 'kezd: listening on '
        while time.monotonic() < deadline:
            with open(self.log_path, encoding='utf-8', errors='replace') as log:
                for line in log:
                    if line.startswith(prefix):
                        return line[len(prefix):].split()[0]
            if self.process.poll() is not None:
                raise CheckFailed(f'kezd exited with status {self.process.returncode}: '
                                  f'{self.log()}')
            time.sleep(0.05)
        raise CheckFailed('kezd did not say it was listening')

    def log(self):
        with open(self.log_path, encoding='utf-8', errors='replace') as log:
            return log.read()

    def get_json(self, path):
        # Straight to kezd, whatever proxy the environment names.
        opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
        with opener.open(self.url + path, timeout=WAIT_SECONDS) as answer:
            return json.load(answer)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        return self.process.returncode


def start_browser(chromium, chromedriver, profile, driver_log):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for argument in ['--headless=new', '--no-sandbox', '--disable-dev-shm-usage',
                     '--disable-gpu', '--no-first-run', '--no-default-browser-check',
                     '--disable-extensions', '--no-proxy-server', '--lang=en-US',
                     '--window-size=1280,1000', f'--user-data-dir={profile}']:
        options.add_argument(argument)
    options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
    return webdriver.Chrome(service=Service(chromedriver, log_path=driver_log), options=options)


class Page:
    """The page in the browser, and what a keyboard user does to it."""

    def __init__(self, driver):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        from selenium.webdriver.support.ui import WebDriverWait

        self.driver = driver
        self.keys = Keys
        self.actions = lambda: ActionChains(driver)
        self.waiter = WebDriverWait(driver, WAIT_SECONDS)

    def js(self, script, *arguments):
        return self.driver.execute_script(script, *arguments)

    def wait(self, what, probe, wanted=True):
        """Until PROBE() is WANTED, or WANTED(PROBE()) holds when WANTED is a
        function; a failure shows PROBE()'s last value."""
        from selenium.common.exceptions import TimeoutException

        holds = wanted if callable(wanted) else (lambda value: value == wanted)
        last = [None]

        def done(_driver):
            last[0] = probe()
            return holds(last[0])

        try:
            self.waiter.until(done)
        except TimeoutException:
            raise CheckFailed(f'{what} (still {last[0]!r} after {WAIT_SECONDS} s)') from None
        print(f'ok: {what}')

    def type(self, *keys):
        """Keys sent to the focused element, as a keyboard would."""
        self.actions().send_keys(*keys).perform()

    def shift_tab(self):
        self.actions().key_down(self.keys.SHIFT).send_keys(self.keys.TAB).key_up(
            self.keys.SHIFT).perform()

    def focused(self):
        return self.js('return document.activeElement ? document.activeElement.id : null')

    def tab_to(self, target, backwards=False):
        """Tab (or Shift+Tab) until TARGET has the focus."""
        for _ in range(2 * len(TAB_ORDER) + 2):
            if self.focused() == target:
                return
            if backwards:
                self.shift_tab()
            else:
                self.type(self.keys.TAB)
        raise CheckFailed(f'Tab never reaches #{target}')

    def text(self, element_id):
        return self.js('return document.getElementById(arguments[0]).textContent', element_id)

    def value(self, element_id):
        return self.js('return document.getElementById(arguments[0]).value', element_id)

    def marks(self):
        return self.js("return Array.from(document.querySelectorAll('#translation mark'),"
                       " m => m.textContent)")

    def shown(self, element_id):
        return self.js('const e = document.getElementById(arguments[0]);'
                       ' return !!e && !e.closest("[hidden]") && e.getClientRects().length > 0',
                       element_id)

    def screenshot(self, path):
        """The whole page, beyond the window's height too."""
        width, height = self.js('return [document.documentElement.scrollWidth,'
                                ' document.documentElement.scrollHeight]')
        shot = self.driver.execute_cdp_cmd('Page.captureScreenshot', {
            'format': 'png', 'captureBeyondViewport': True,
            'clip': {'x': 0, 'y': 0, 'width': width, 'height': height, 'scale': 1}})
        with open(path, 'wb') as image:
            image.write(base64.b64decode(shot['data']))
        print(f'wrote {path}')

    def browser_errors(self, allowed):
        """The browser's error messages (script errors, refusals of the page's
        Content-Security-Policy) other than those ALLOWED names a part of."""
        errors = []
        for entry in self.driver.get_log('browser'):
            if entry['level'] != 'SEVERE':
                continue
            if not any(part in entry['message'] for part in allowed):
                errors.append(entry['message'])
        return errors


def check_tab_order(page):
    """Tab from the top visits every control in order, each with a visible
    focus indicator."""
    page.js('document.activeElement && document.activeElement.blur()')
    visited = []
    unmarked = []
    for _ in range(len(TAB_ORDER) + 3):
        page.type(page.keys.TAB)
        focused = page.focused()
        if not focused or focused in visited:
            break
        visited.append(focused)
        outline = page.js('const s = getComputedStyle(document.activeElement);'
                          ' return [s.outlineStyle, s.outlineWidth]')
        if outline[0] == 'none' or outline[1] == '0px':
            unmarked.append(focused)
    check(visited == TAB_ORDER, f'Tab visits {", ".join(TAB_ORDER)}')
    check(not unmarked, 'each control shows where the focus is')
    unlabelled = page.js("""
        return Array.from(document.querySelectorAll('input, select, textarea, button, [tabindex]'))
          .filter(e => e.tagName === 'BUTTON' ? !e.textContent.trim()
                       : !(e.labels && e.labels.length) && !e.getAttribute('aria-labelledby')
                         && !e.getAttribute('aria-label'))
          .map(e => e.id);""")
    check(unlabelled == [], 'every control has a label')


def translate_sentence(page, kezcat_path, dictionary):
    expected = kezcat(kezcat_path, '-e', dictionary, SENTENCE)
    page.tab_to('source')
    page.type(SENTENCE)
    page.wait('the translation of the typed sentence is what kezcat -e writes',
              lambda: page.text('translation'), expected)
    kept = all(mark in expected for mark in '“”,—!')
    check(kept, f'the punctuation is kept: {expected}')
    check(page.marks() == UNKNOWN_WORDS,
          f'the words the dictionary lacks are marked: {UNKNOWN_WORDS}')
    return expected


def change_case(page, kezcat_path, dictionary, translation):
    """Strict case (two down from smart in the Case list) finds no
    "Hello"; back up to smart, the translation is as before."""
    expected = kezcat(kezcat_path, '-es', dictionary, SENTENCE)
    check(expected != translation, 'kezcat -s translates the sentence otherwise')
    page.tab_to('case', backwards=True)
    page.type(page.keys.ARROW_DOWN, page.keys.ARROW_DOWN)
    page.wait('the Case list, by arrow keys, turns to strict', lambda: page.value('case'), 'strict')
    page.wait('the translation in strict case is what kezcat -e -s writes',
              lambda: page.text('translation'), expected)
    page.type(page.keys.ARROW_UP, page.keys.ARROW_UP)
    page.wait('smart case again gives the first translation',
              lambda: page.text('translation'), translation)


def swap_direction(page, kezcat_path, dictionary, translation):
    expected = kezcat(kezcat_path, '-g', dictionary, translation)
    page.tab_to('swap', backwards=True)
    page.type(page.keys.ENTER)
    page.wait('Swap turns the direction to Galactic → English',
              lambda: page.value('direction'), 'qga-en')
    check(page.value('source') == translation, 'Swap moves the translation into the text box')
    page.wait('the swapped text is translated back as kezcat -g does',
              lambda: page.text('translation'), expected)


def copy_translation(page):
    page.tab_to('copy')
    page.type(page.keys.ENTER)
    page.wait('Copy says the translation was copied',
              lambda: page.text('status'), 'Translation copied.')


def complete_word(page, kezd, prefix, word, meaning):
    """Types PREFIX in the word box, moves to WORD with the arrow keys,
    chooses it with Enter and sees its lookup with MEANING the winner."""
    check(page.value('word-column') == 'qga', 'the word box follows the direction: Galactic')
    completions = kezd.get_json(f'/suggest?prefix={prefix}&source=qga')
    check(word in completions, f'kezd completes "{prefix}" with "{word}"')
    page.tab_to('word')
    page.type(prefix)

    def options():
        return page.js("const l = document.getElementById('word-list');"
                       " return l.hidden ? null : Array.from(l.children, o => o.textContent)")

    page.wait(f'the word box lists the completions of "{prefix}"',
              options, completions)
    check(page.js("return document.getElementById('word').getAttribute('aria-expanded')")
          == 'true', 'the word box says its list is open')
    page.type(page.keys.ESCAPE)
    check(options() is None, 'Escape closes the list')
    page.type(page.keys.ARROW_DOWN)
    page.wait('Down opens the list again', options, completions)
    page.type(*[page.keys.ARROW_DOWN] * (completions.index(word) + 1))
    active = page.js("const id = document.getElementById('word')"
                     ".getAttribute('aria-activedescendant');"
                     " return id && document.getElementById(id).textContent")
    check(active == word, f'the arrow keys move to "{word}"')
    page.type(page.keys.ENTER)
    check(page.value('word') == word and options() is None, f'Enter chooses "{word}"')
    winner = f'{word} → {meaning}'

    def winners():
        return page.js("return Array.from(document.querySelectorAll('#lookup li.winner'),"
                       " l => l.textContent)")

    page.wait(f'the lookup shows {winner} as the pair used',
              winners, lambda found: f'{winner} used' in found)


def add_pair(page, kezcat_path, dictionary, source_text, pairs):
    page.tab_to('add-english')
    page.type(NEW_ENGLISH, page.keys.TAB, NEW_GALACTIC, page.keys.TAB)
    check(page.focused() == 'add-token', 'the form asks for the edit token')
    page.type('not-' + TOKEN, page.keys.ENTER)
    page.wait('a wrong token is refused, and asked for again',
              lambda: (page.text('status'), page.focused()),
              lambda seen: 'refused' in seen[0] and seen[1] == 'add-token')
    page.type(TOKEN, page.keys.ENTER)
    page.wait('the right token adds the pair',
              lambda: page.text('status'),
              lambda status: status.startswith(f'Added {NEW_ENGLISH} → {NEW_GALACTIC};'))
    page.wait(f'the dictionary size reads {pairs + 1}',
              lambda: page.text('size'), f'Dictionary: {pairs + 1:,} pairs')
    expected = kezcat(kezcat_path, '-g', dictionary, source_text)
    check(NEW_ENGLISH in expected, f'kezcat -g uses the added pair: {expected}')
    page.wait('the text is translated again with the added pair',
              lambda: page.text('translation'), expected)
    check(page.marks() == [w for w in UNKNOWN_WORDS if w != NEW_GALACTIC],
          f'"{NEW_GALACTIC}" is no longer marked')
    check(not page.shown('add-token'), 'the token is not asked again')
    kept = page.js('return [document.cookie, localStorage.length, sessionStorage.length,'
                   ' location.href]')
    check(kept[:3] == ['', 0, 0] and TOKEN not in kept[3],
          'the token is in no cookie, web storage or URL')


def check_phone(page):
    page.driver.set_window_size(360, 740)
    page.wait('the window is 360 px wide', lambda: page.js('return innerWidth'), 360)
    widths = page.js('return [document.documentElement.scrollWidth, innerWidth]')
    check(widths[0] <= widths[1], f'no horizontal scrolling at 360 px ({widths})')
    stacked = page.js("const s = document.getElementById('source').getBoundingClientRect(),"
                      " t = document.getElementById('translation').getBoundingClientRect();"
                      " return t.top >= s.bottom")
    check(stacked, 'the translation stands below the text: one column')


def check_astral_marks(page):
    """Offsets count UTF-16 units: text beyond the BMP (which the driver
    cannot type) before a lacking word shifts them by two per character."""
    page.js("const s = document.getElementById('source');"
            " s.value = '🙂🙂 zzyzx qwxv'; s.dispatchEvent(new Event('input'));")
    page.wait('a word after characters beyond the BMP is marked whole',
              page.marks, ['qwxv'])


def run(arguments, tools, work):
    kezd_path, dictionary_in, outdir, kezcat_path = arguments
    dictionary = os.path.join(work, os.path.basename(dictionary_in))
    shutil.copyfile(dictionary_in, dictionary)
    token_file = os.path.join(work, 'token')
    with open(os.open(token_file, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600), 'w') as f:
        f.write(TOKEN + '\n')

    try:
        kezd = Kezd(kezd_path, dictionary, token_file, os.path.join(work, 'kezd.log'))
    except CheckFailed as failure:
        print(f'FAIL: {failure}')
        return 1
    driver = None
    page = None
    try:
        health = kezd.get_json('/health')
        check(health.get('editing') is True, 'kezd says editing is on')
        driver = start_browser(*tools, os.path.join(work, 'profile'),
                               os.path.join(work, 'chromedriver.log'))
        page = Page(driver)
        driver.get(kezd.url + '/')
        page.wait(f'the page shows the size, {health["pairs"]} pairs',
                  lambda: page.text('size'), f'Dictionary: {health["pairs"]:,} pairs')
        page.wait('the page offers to add a pair', lambda: page.shown('edit'))

        check_tab_order(page)
        translation = translate_sentence(page, kezcat_path, dictionary)
        change_case(page, kezcat_path, dictionary, translation)
        swap_direction(page, kezcat_path, dictionary, translation)
        check(page.marks() == UNKNOWN_WORDS, 'the swapped translation marks the same words')
        copy_translation(page)
        complete_word(page, kezd, 'zox', 'zoxi', 'hello')
        add_pair(page, kezcat_path, dictionary, translation, health['pairs'])
        errors = page.browser_errors(allowed=['/pairs - Failed to load resource: the server '
                                              'responded with a status of 403'])
        check(errors == [], f'the browser reported no error ({errors})')
        page.screenshot(os.path.join(outdir, 'page-wide.png'))

        check_phone(page)
        page.screenshot(os.path.join(outdir, 'page-phone.png'))
        check_astral_marks(page)
    except CheckFailed as failure:
        print(f'FAIL: {failure}')
        if page is not None:
            try:
                page.screenshot(os.path.join(outdir, 'page-failure.png'))
            except Exception as error:  # the browser may be what failed
                print(f'no screenshot: {error}')
        print('kezd log:\n' + kezd.log())
        return 1
    finally:
        if driver is not None:
            driver.quit()
        status = kezd.stop()
    if status != 0:
        print(f'FAIL: kezd stopped with status {status}')
        return 1
    print('ok: kezd stopped with status 0')
    return 0


def find_tools():
    try:
        import selenium  # noqa: F401
    except ImportError:
        skip(f'no Selenium for {sys.executable} (Debian: python3-selenium)')
    chromium = shutil.which('chromium') or shutil.which('chromium-browser')
    if not chromium:
        skip('no chromium')
    chromedriver = shutil.which('chromedriver')
    if not chromedriver:
        skip('no chromedriver (Debian: chromium-driver)')
    return chromium, chromedriver


def main(argv):
    if len(argv) != 5:
        print(f'usage: {os.path.basename(argv[0])} KEZD DICT OUTDIR KEZCAT', file=sys.stderr)
        return 2
    tools = find_tools()
    os.makedirs(argv[3], exist_ok=True)
    work = tempfile.mkdtemp(prefix='kezd-browser.')
    # A ctest timeout or an interrupt still stops kezd and removes WORK.
    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, lambda number, _frame: sys.exit(128 + number))
    try:
        return run(argv[1:], tools, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main(sys.argv))
