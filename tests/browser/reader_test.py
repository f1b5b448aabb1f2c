"""The reading pane in a real browser: paste a sentence, see furigana over
its kanji words, open a word's entry with the keyboard and move word to
word, a hostile dictionary line shown as text, a search with no match read
as text, ?text= in the address, and no sideways overflow at 360 px and wider."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

from selenium.common.exceptions import TimeoutException
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import serve_fixture  # noqa: E402

WORDS = [
    '猫 [ねこ] /(n) cat/(P)/',
    '魚 [さかな] /(n) fish/(P)/',
    'が /(prt) subject marker/(P)/',
    'を /(prt) object marker/(P)/',
    '食べる [たべる] /(v1,vt) to eat/(P)/',
    '有る [ある] /(v5r-i,vi) (uk) to be/to have/(P)/',
    '在る [ある] /(v5r-i,vi) (uk) to be located/(P)/',
    '或 [ある] /(adj-pn) (uk) a certain/(P)/',
    # A line whose text is markup: the page must show it as characters.
    '罠 [わな] /(n) <img src=x onerror="document.title=\'pwned\'"> trap/(P)/',
]

# The words of the page's reading, as [surface, ruby readings] pairs.
READING = """
    return Array.from(document.querySelectorAll('#reading button.word')).map(b => {
      const clone = b.cloneNode(true);
      const rts = Array.from(clone.querySelectorAll('rt')).map(r => r.textContent);
      clone.querySelectorAll('rt').forEach(r => r.remove());
      return [clone.textContent, rts.join('')];
    });
"""

# The lines of the page's reading as they read, furigana left out.
LINES = """
    return Array.from(document.querySelectorAll('#reading .reading-line')).map(p => {
      const clone = p.cloneNode(true);
      clone.querySelectorAll('rt').forEach(r => r.remove());
      return clone.textContent;
    });
"""


class ReaderTest(serve_fixture.PageSession):
    @classmethod
    def make_server(cls):
        cls.dir = tempfile.mkdtemp(prefix='zelk-reader-')
        words = os.path.join(cls.dir, 'words')
        with open(words, 'wb') as f:
            for line in WORDS:
                f.write(line.encode('euc_jp') + b'\n')
        subprocess.run([os.path.join(os.environ['ZELK_BINARY_DIR'], 'zelk-mkindex'), words],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return serve_fixture.Server(dictionary=words)

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        shutil.rmtree(cls.dir, ignore_errors=True)

    def open_reader(self, address=''):
        self.driver.get(self.server.url + address)
        self.driver.execute_script("document.getElementById('reader').open = true;")
        return self.driver.find_element(By.ID, 'text')

    def asked(self):
        """The texts this page has asked the server to read, in order."""
        return self.driver.execute_script("""
            return performance.getEntriesByType('resource').map(e => new URL(e.name))
              .filter(u => u.pathname === '/api/text').map(u => u.searchParams.get('t'));""")

    def line_texts(self):
        return self.driver.execute_script(LINES)

    def wait_reading(self, surfaces, message):
        try:
            self.wait.until(lambda d: [w[0] for w in d.execute_script(READING)] == surfaces)
        except TimeoutException:
            self.fail(f'{message}: the reading is {self.driver.execute_script(READING)}')
        return self.driver.execute_script(READING)

    def test_sentence_with_furigana_and_entries_by_keyboard(self):
        box = self.open_reader()
        box.send_keys('猫が魚を食べた。')
        # The full stop is text, not a word to open or to count.
        words = self.wait_reading(['猫', 'が', '魚', 'を', '食べた'], 'pasted sentence')
        self.assertEqual(words[0], ['猫', 'ねこ'])
        self.assertEqual(words[1], ['が', ''], 'no reading over kana')
        self.assertEqual(words[4], ['食べた', 'た'], 'the reading over the kanji only')
        self.assertEqual(self.line_texts(), ['猫が魚を食べた。'])
        self.assertEqual(self.driver.find_element(By.ID, 'reading-status').text,
                         '5 of 5 words found in the dictionary.')
        self.wait.until(lambda d: 'text=' in d.current_url, 'the text in the address after a pause')
        # The keyboard: Tab to the first word, Enter opens its entry, the
        # arrows move on with the entry following.
        box.send_keys(Keys.TAB)
        active = self.driver.switch_to.active_element
        self.assertIn('word', active.get_attribute('class'))
        active.send_keys(Keys.ENTER)
        card = self.wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, '.word-entry'))[0]
        self.assertIn('cat', card.text)
        self.assertEqual(card.find_element(By.CSS_SELECTOR, '.we-reading').text, 'ねこ')
        self.driver.switch_to.active_element.send_keys(Keys.ARROW_RIGHT)
        card = self.wait.until(lambda d: [c for c in d.find_elements(By.CSS_SELECTOR, '.word-entry')
                                          if 'subject marker' in c.text])[0]
        self.assertEqual(card.find_element(By.CSS_SELECTOR, '.we-headword').text, 'が')
        self.assertFalse(card.find_elements(By.CSS_SELECTOR, '.we-reading'), 'a kana word said twice')
        self.driver.switch_to.active_element.send_keys(Keys.ARROW_LEFT)
        for _ in range(4):
            self.driver.switch_to.active_element.send_keys(Keys.ARROW_RIGHT)
        card = self.wait.until(lambda d: [c for c in d.find_elements(By.CSS_SELECTOR, '.word-entry')
                                          if 'eat' in c.text])
        chain = card[0].find_element(By.CSS_SELECTOR, '.chain').text
        self.assertEqual(chain, '食べた ← 食べる (past)', 'the chain of 食べた, as the search shows it')
        self.driver.switch_to.active_element.send_keys(Keys.ESCAPE)
        self.wait.until(lambda d: not d.find_elements(By.CSS_SELECTOR, '.word-entry'))

    def put_text(self, box, text):
        """The text as a paste or a keystroke leaves it: the box's value, then its input event."""
        self.driver.execute_script(
            "arguments[0].value = arguments[1]; arguments[0].dispatchEvent(new Event('input'))", box, text)

    def shown(self):
        return (self.driver.execute_script(READING), self.line_texts(),
                self.driver.find_element(By.ID, 'reading-status').text)

    def test_an_edited_text_reads_as_the_same_text_read_afresh(self):
        # The pane keeps what did not change; after each edit it must show
        # exactly what a page opened on the edited text shows.
        edits = [
            ('a sentence', '猫が魚を食べた。'),
            ('one added', '猫が魚を食べた。魚が猫を食べた。'),
            ('one put in between', '猫が魚を食べた。猫がある。魚が猫を食べた。'),
            ('the middle one typed into', '猫が魚を食べた。猫が魚がある。魚が猫を食べた。'),
            ('the middle one taken out', '猫が魚を食べた。魚が猫を食べた。'),
            ('two joined, a full stop taken out', '猫が魚を食べた魚が猫を食べた。'),
            ('parted again, on two lines', '猫が魚を食べた。\n魚が猫を食べた。'),
            ('a line taken out', '魚が猫を食べた。'),
            ('one sentence twice', '猫がある。猫がある。'),
            ('the first of the two changed', '猫が魚。猫がある。'),
            ('emptied', ''),
            ('a word again', '魚'),
        ]
        box = self.open_reader()
        seen = []
        for name, text in edits:
            self.put_text(box, text)
            lines = text.split('\n') if text else []
            try:
                self.wait.until(lambda d: self.line_texts() == lines)
            except TimeoutException:
                self.fail(f'{name}: the lines shown are {self.line_texts()}')
            seen.append((name, text, self.shown()))
        for name, text, after_edit in seen:
            box = self.open_reader('?text=' + urllib.parse.quote(text) if text else '')
            lines = text.split('\n') if text else []
            self.wait.until(lambda d: self.line_texts() == lines)
            self.assertEqual(after_edit, self.shown(), name)

    def test_a_sentence_added_is_the_only_one_asked_for_and_built(self):
        box = self.open_reader()
        self.put_text(box, '猫が魚を食べた。')
        self.wait_reading(['猫', 'が', '魚', 'を', '食べた'], 'the first sentence')
        self.driver.execute_script("document.querySelector('#reading button.word').zelkKept = 1")
        self.put_text(box, '猫が魚を食べた。猫がある。')
        self.wait_reading(['猫', 'が', '魚', 'を', '食べた', '猫', 'が', 'ある'], 'a sentence added')
        self.assertTrue(self.driver.execute_script(
            "return document.querySelector('#reading button.word').zelkKept === 1"),
            'the words of the first sentence were built again')
        self.assertEqual(self.asked(), ['猫が魚を食べた。', '猫がある。'])

    def test_keys_typed_into_the_text_stay_there(self):
        # A search on show, then the text box: "/", the arrows and Escape
        # are the text box's, not the search's.
        self.driver.get(self.server.url + '?q=' + urllib.parse.quote('猫'))
        self.wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, '#results > .entry'))
        self.driver.execute_script("document.getElementById('reader').open = true;")
        box = self.driver.find_element(By.ID, 'text')
        box.click()
        box.send_keys('猫/魚')
        self.assertEqual(box.get_attribute('value'), '猫/魚', 'the slash went to the search box')
        for key in (Keys.ENTER, Keys.ARROW_UP, Keys.ARROW_DOWN, Keys.ESCAPE):
            self.driver.switch_to.active_element.send_keys(key)
            self.assertEqual(self.driver.switch_to.active_element.get_attribute('id'), 'text',
                             f'{key!r} took the focus from the text box')
        self.assertEqual(self.driver.find_element(By.ID, 'q').get_attribute('value'), '猫',
                         'a key in the text box cleared the search')
        self.assertTrue(self.driver.find_elements(By.CSS_SELECTOR, '#results > .entry'))

    def test_a_word_saved_with_the_sentence_it_was_met_in(self):
        self.driver.get(self.server.url)
        self.driver.execute_script("localStorage.clear()")
        self.open_reader('?text=' + urllib.parse.quote('猫が魚を食べた。魚がある。'))
        words = self.wait_reading(['猫', 'が', '魚', 'を', '食べた', '魚', 'が', 'ある'], 'the address')
        self.driver.find_elements(By.CSS_SELECTOR, '#reading button.word')[5].click()
        card = self.wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, '.word-entry'))[0]
        save = card.find_element(By.CSS_SELECTOR, '.we-save')
        save.click()
        self.assertEqual(save.get_attribute('aria-pressed'), 'true')
        # Escape in the card closes it and goes back to its word, and
        # leaves the search alone.
        save.send_keys(Keys.ESCAPE)
        self.wait.until(lambda d: not d.find_elements(By.CSS_SELECTOR, '.word-entry'))
        self.assertEqual(self.driver.switch_to.active_element.get_attribute('aria-label'), '魚 (さかな)')
        saved = self.driver.execute_script("return JSON.parse(localStorage.getItem('zelk.saved'))")
        self.assertEqual([(w['headword'], w['reading'], w['sentence']) for w in saved],
                         [('魚', 'さかな', '魚がある。')])
        self.driver.get(self.server.url)
        heads = self.wait.until(lambda d: [e.text for e in d.find_elements(By.CSS_SELECTOR, '#saved-list .saved-head')])
        self.assertEqual(heads, ['魚 [さかな]'])

    def test_nothing_read_while_an_input_method_composes(self):
        box = self.open_reader()
        box.click()
        for text in ('s', 'さ', 'さk', 'さか', 'さかな', '魚'):
            self.driver.execute_cdp_cmd('Input.imeSetComposition', {
                'text': text, 'selectionStart': len(text), 'selectionEnd': len(text)})
            time.sleep(0.15)
        self.assertEqual(self.asked(), [], 'the text was read mid-composition')
        self.assertEqual(self.line_texts(), [])
        self.driver.execute_cdp_cmd('Input.insertText', {'text': '魚'})
        self.wait_reading(['魚'], 'after the commit')
        self.assertEqual(self.asked(), ['魚'])

    def test_other_entries_of_a_kana_word(self):
        self.open_reader('?text=' + '猫がある')
        self.wait_reading(['猫', 'が', 'ある'], 'the address')
        self.driver.find_elements(By.CSS_SELECTOR, '#reading button.word')[2].click()
        card = self.wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, '.word-entry'))[0]
        head = card.find_element(By.CSS_SELECTOR, '.we-headword').text
        self.assertIn(head, ('有る', '在る'), 'a verb at the end of a clause')
        others = card.find_element(By.CSS_SELECTOR, '.we-others').text
        self.assertIn({'有る': '在る', '在る': '有る'}[head], others)
        self.assertIn('或', others, 'the pre-noun adjective offered too')

    def test_hostile_line_is_text(self):
        self.open_reader('?text=' + '罠')
        self.wait_reading(['罠'], 'the address')
        self.driver.find_element(By.CSS_SELECTOR, '#reading button.word').click()
        card = self.wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, '.word-entry'))[0]
        self.assertIn('<img src=x onerror=', card.text)
        self.assertFalse(card.find_elements(By.TAG_NAME, 'img'))
        self.assertNotEqual(self.driver.title, 'pwned')

    def test_search_with_no_match_is_read_as_text(self):
        self.driver.get(self.server.url)
        self.driver.find_element(By.ID, 'q').send_keys('猫が魚を食べた')
        self.wait_reading(['猫', 'が', '魚', 'を', '食べた'], 'a sentence in the search box')

    def test_narrow_screen_has_no_sideways_overflow(self):
        # 360 px lays a card over the whole reading; wider, a card hangs
        # under its word, and one near the right edge must not pass it.
        for width in (360, 500, 800):
            self.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
                'width': width, 'height': 800, 'deviceScaleFactor': 1, 'mobile': width < 600})
            try:
                self.driver.get(self.server.url + '?text=' + '猫が魚を食べた。' * 6)
                self.wait.until(lambda d: len(d.find_elements(By.CSS_SELECTOR, '#reading button.word')) >= 30)
                words = self.driver.find_elements(By.CSS_SELECTOR, '#reading button.word')
                rightmost = max(words, key=lambda b: b.rect['x'] + b.rect['width'])
                self.driver.execute_script('arguments[0].scrollIntoView({block: "center"})', rightmost)
                rightmost.click()
                card = self.wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, '.word-entry'))[0]
                wide = self.driver.execute_script(
                    "return Math.max(document.documentElement.scrollWidth, window.innerWidth)")
                self.assertLessEqual(wide, width, f'the page scrolls sideways at {width} px')
                self.assertLessEqual(card.rect['x'] + card.rect['width'], width, f'the card passes the edge at {width} px')
                self.assertGreaterEqual(card.rect['x'], 0, f'the card passes the left edge at {width} px')
            finally:
                self.driver.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})


if __name__ == '__main__':
    unittest.main()
