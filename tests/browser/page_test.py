"""The page in a real browser: Debian's Chromium, headless, driven through
chromedriver the way a user works it: type, read, move, click, go back."""

import os
import sys
import time
import unittest

from selenium.common.exceptions import NoAlertPresentException, TimeoutException
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import serve_fixture  # noqa: E402


def first_entry(driver):
    """(headword text, ruby readings) of the first result, or None."""
    return driver.execute_script("""
        const e = document.querySelector('#results > .entry');
        if (!e) return null;
        const head = e.querySelector('.headword');
        const rts = Array.from(head.querySelectorAll('rt')).map(r => r.textContent);
        const clone = head.cloneNode(true);
        clone.querySelectorAll('rt').forEach(r => r.remove());
        return [clone.textContent, rts.join('')];
    """)


class PageTest(serve_fixture.PageSession):

    def setUp(self):
        self.driver.get(self.server.url)
        self.wait.until(lambda d: d.execute_script(
            "return document.activeElement && document.activeElement.id === 'q'"))
        self.box = self.driver.find_element(By.ID, 'q')

    def type_word(self, word):
        self.box = self.driver.find_element(By.ID, 'q')
        self.box.send_keys(Keys.ESCAPE)
        self.box.send_keys(word)

    def wait_first(self, headword, reading=None, message=''):
        try:
            self.wait.until(lambda d: (first_entry(d) or [None])[0] == headword)
        except TimeoutException:
            self.fail(f'{message}: first entry {first_entry(self.driver)}, not {headword}')
        if reading is not None:
            self.assertEqual(first_entry(self.driver)[1], reading, message)

    def test_search_as_you_type(self):
        # English: the cat, with its reading as ruby over the kanji.
        self.type_word('cat')
        self.wait_first('猫', 'ねこ', 'cat')
        self.assertIn('/?q=cat', self.driver.current_url)
        entry = self.driver.find_element(By.CSS_SELECTOR, '#results > .entry')
        self.assertTrue(entry.find_elements(By.CSS_SELECTOR, '.common'), 'the common mark of 猫')
        self.assertTrue(entry.find_elements(By.CSS_SELECTOR, '.senses > li mark'),
                        'the matched word highlighted')
        # Romaji: the kana shown as typed, 食べる found.
        self.type_word('taberu')
        self.wait_first('食べる', 'た', 'taberu')
        self.assertIn('たべる', self.driver.find_element(By.ID, 'kana').text)
        # An inflected form: the dictionary form, with the chain.
        self.type_word('たべた')
        self.wait_first('食べる', None, 'たべた')
        chain = self.driver.find_element(By.CSS_SELECTOR, '#results > .entry .chain').text
        self.assertEqual(chain, 'たべた ← たべる (past)')
        # Back and forward go through the words typed.
        self.driver.back()
        self.wait_first('食べる', None, 'back to taberu')
        self.assertEqual(self.box.get_attribute('value'), 'taberu')
        self.driver.back()
        self.wait_first('猫', 'ねこ', 'back to cat')
        self.assertEqual(self.box.get_attribute('value'), 'cat')
        self.driver.forward()
        self.wait.until(lambda d: self.box.get_attribute('value') == 'taberu')
        self.wait_first('食べる', None, 'forward to taberu')

    def test_address_holds_the_query(self):
        self.driver.get(self.server.url + '?q=%E7%8C%AB')
        self.wait_first('猫', 'ねこ', 'loaded from the address')
        self.assertEqual(self.driver.find_element(By.ID, 'q').get_attribute('value'), '猫')

    def test_hostile_lines_are_text(self):
        title = self.driver.title
        self.type_word('hostile')
        self.wait.until(lambda d: len(d.find_elements(By.CSS_SELECTOR, '#results > .entry')) == 2)
        text = self.driver.find_element(By.ID, 'results').text
        self.assertIn('<img src=x onerror="document.title=\'pwned\'"> hostile markup', text)
        self.assertIn('<b>bold and <script>document.title="pwned"<\\script>', text)
        self.assertIn('<hostile>', text)
        counts = self.driver.execute_script(
            "const r = document.getElementById('results');"
            "return [r.querySelectorAll('img').length, r.querySelectorAll('b').length,"
            "        r.querySelectorAll('script').length, document.querySelectorAll('hostile').length];")
        self.assertEqual(counts, [0, 0, 0, 0])
        self.assertEqual(self.driver.title, title)
        with self.assertRaises(NoAlertPresentException):
            self.driver.switch_to.alert.text

    def test_keys(self):
        self.type_word('cat')
        self.wait_first('猫', 'ねこ', 'cat')
        active = lambda: self.driver.execute_script(
            "const a = document.activeElement;"
            "if (a.id === 'q') return 'box';"
            "return Array.from(document.querySelectorAll('#results > .entry')).indexOf(a);")
        self.box.send_keys(Keys.ARROW_DOWN)
        self.assertEqual(active(), 0)
        self.driver.switch_to.active_element.send_keys(Keys.ARROW_DOWN)
        self.assertEqual(active(), 1)
        self.driver.switch_to.active_element.send_keys(Keys.ARROW_UP)
        self.driver.switch_to.active_element.send_keys(Keys.ARROW_UP)
        self.assertEqual(active(), 'box')
        # "/" from anywhere goes back to the box; Escape clears it.
        self.driver.switch_to.active_element.send_keys(Keys.ARROW_DOWN)
        self.driver.switch_to.active_element.send_keys('/')
        self.assertEqual(active(), 'box')
        self.box.send_keys(Keys.ESCAPE)
        self.assertEqual(self.box.get_attribute('value'), '')
        self.wait.until(lambda d: not d.find_elements(By.CSS_SELECTOR, '#results > .entry'))

    def test_part_of_speech_labels(self):
        # Written out once over the senses it covers, the codes on focus.
        self.type_word('taberu')
        self.wait_first('食べる', 'た', 'taberu')
        entry = self.driver.find_element(By.CSS_SELECTOR, '#results > .entry')
        groups = entry.find_elements(By.CSS_SELECTOR, '.pos')
        self.assertEqual(len(groups), 1, 'the two senses of 食べる share one part of speech')
        self.assertTrue(groups[0].text.startswith('Ichidan verb'), groups[0].text)
        self.assertEqual(len(entry.find_elements(By.CSS_SELECTOR, '.senses > li')), 2)
        self.driver.execute_script('arguments[0].focus()', groups[0])
        shown = self.driver.execute_script(
            "return getComputedStyle(arguments[0], '::after').content", groups[0])
        self.assertIn('v1', shown)

    def test_late_answers_never_overwrite_newer_ones(self):
        # The answer for the first keystroke is held back until the word's
        # own answer is on screen.
        self.driver.execute_script("""
            const real = window.fetch;
            let first = true;
            window.fetch = function (url, opts) {
              const p = real(url, opts);
              if (!first) return p;
              first = false;
              return p.then(r => new Promise(done => setTimeout(() => done(r), 700)));
            };""")
        self.box.send_keys('m')
        self.box.send_keys('izu')
        self.wait_first('水', 'みず', 'mizu')
        time.sleep(1)  # the held answer comes 0.7 s after it was asked for
        self.assertEqual(first_entry(self.driver)[0], '水', 'the late answer for "m" replaced "mizu"')

    def test_kanji_panel(self):
        self.type_word('cat')
        self.wait_first('猫', 'ねこ', 'cat')
        kanji = self.driver.find_element(By.CSS_SELECTOR, '#results > .entry .kanji')
        self.assertEqual(kanji.text, '猫')
        kanji.click()
        panel = self.wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, '#results > .entry .kanji-info'))[0]
        self.assertIn('cat', panel.text)
        self.assertIn('11', panel.text)    # strokes
        self.assertIn('ビョウ', panel.text)
        # Enter on a kanji does the same.
        self.type_word('taberu')
        self.wait_first('食べる', 'た', 'taberu')
        kanji = self.driver.find_element(By.CSS_SELECTOR, '#results > .entry .kanji')
        self.driver.execute_script('arguments[0].focus()', kanji)
        self.driver.switch_to.active_element.send_keys(Keys.ENTER)
        panel = self.wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, '#results > .entry .kanji-info'))[0]
        self.assertIn('eat', panel.text)
        self.assertIn('た.べる', panel.text)

    def test_no_errors_in_the_console(self):
        # A refused script, style or request (the policy) or a missing file
        # shows here.
        self.type_word('cat')
        self.wait_first('猫', 'ねこ', 'cat')
        self.driver.find_element(By.CSS_SELECTOR, '#results > .entry .kanji').click()
        self.wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, '.kanji-info'))
        errors = [e for e in self.driver.get_log('browser') if e['level'] == 'SEVERE']
        self.assertEqual(errors, [])

    def test_keystroke_to_paint_is_marked(self):
        self.type_word('water')
        self.wait.until(lambda d: d.execute_script(
            "return performance.getEntriesByName('zelk-keystroke-to-paint').length") > 0)

    def test_dark_and_light(self):
        colors = []
        for scheme in ('light', 'dark'):
            self.driver.execute_cdp_cmd('Emulation.setEmulatedMedia', {
                'features': [{'name': 'prefers-color-scheme', 'value': scheme}]})
            colors.append(self.driver.execute_script(
                'return getComputedStyle(document.body).backgroundColor'))
        self.driver.execute_cdp_cmd('Emulation.setEmulatedMedia', {'features': []})
        self.assertNotEqual(colors[0], colors[1])

    def test_narrow_and_wide_screens(self):
        for width in (360, 1920):
            self.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
                'width': width, 'height': 800, 'deviceScaleFactor': 1, 'mobile': width < 600})
            try:
                self.driver.get(self.server.url + '?q=cat')
                self.wait_first('猫', 'ねこ', f'cat at {width} px')
                long_word = 'pneumonoultramicroscopicsilicovolcanoconiosis'
                for word, headword in (('hostile', '<hostile>'), ('eat', '食べる'),
                                       (long_word, 'ニューモノウルトラマイクロスコーピックシリコヴォルケーノコニオシス')):
                    self.type_word(word)
                    self.wait_first(headword, None, f'{word} at {width} px')
                    # A mobile browser widens its viewport to what overflows: compare
                    # with the screen's own width.
                    wide = self.driver.execute_script(
                        "return Math.max(document.documentElement.scrollWidth, window.innerWidth)")
                    self.assertLessEqual(wide, width, f'sideways overflow at {width} px, {word}')
                # A verb's entry opened: its forms table scrolls within the entry.
                self.type_word('eat')
                self.wait_first('食べる', None, f'eat at {width} px')
                self.box.send_keys(Keys.ARROW_DOWN)
                self.driver.switch_to.active_element.send_keys(Keys.ENTER)
                self.wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, '#results > .entry .forms-table'))
                wide = self.driver.execute_script(
                    "return Math.max(document.documentElement.scrollWidth, window.innerWidth)")
                self.assertLessEqual(wide, width, f'sideways overflow at {width} px, the forms of 食べる')
            finally:
                self.driver.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})


if __name__ == '__main__':
    unittest.main(verbosity=2)
