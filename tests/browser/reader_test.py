"""The reading pane in a real browser: paste a sentence, see furigana over
its kanji words, open a word's entry with the keyboard and move word to
word, a hostile dictionary line shown as text, a search with no match read
as text, ?text= in the address, and no sideways overflow at 360 px."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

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

    def wait_reading(self, surfaces, message):
        try:
            self.wait.until(lambda d: [w[0] for w in d.execute_script(READING)] == surfaces)
        except TimeoutException:
            self.fail(f'{message}: the reading is {self.driver.execute_script(READING)}')
        return self.driver.execute_script(READING)

    def test_sentence_with_furigana_and_entries_by_keyboard(self):
        box = self.open_reader()
        box.send_keys('猫が魚を食べた。')
        words = self.wait_reading(['猫', 'が', '魚', 'を', '食べた', '。'], 'pasted sentence')
        self.assertEqual(words[0], ['猫', 'ねこ'])
        self.assertEqual(words[1], ['が', ''], 'no reading over kana')
        self.assertEqual(words[4], ['食べた', 'た'], 'the reading over the kanji only')
        self.assertIn('text=', self.driver.current_url)
        # The keyboard: Tab to the first word, Enter opens its entry, the
        # arrows move on with the entry following.
        box.send_keys(Keys.TAB)
        active = self.driver.switch_to.active_element
        self.assertIn('word', active.get_attribute('class'))
        active.send_keys(Keys.ENTER)
        card = self.wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, '.word-entry'))[0]
        self.assertIn('cat', card.text)
        for _ in range(4):
            self.driver.switch_to.active_element.send_keys(Keys.ARROW_RIGHT)
        card = self.wait.until(lambda d: [c for c in d.find_elements(By.CSS_SELECTOR, '.word-entry')
                                          if 'eat' in c.text])
        self.assertIn('past', card[0].text, 'the chain of 食べた')
        self.driver.switch_to.active_element.send_keys(Keys.ESCAPE)
        self.wait.until(lambda d: not d.find_elements(By.CSS_SELECTOR, '.word-entry'))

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
        narrow = serve_fixture.chromium(width=360, height=800)
        try:
            narrow.get(self.server.url + '?text=' + '猫が魚を食べた。' * 6)
            WebDriverWait(narrow, 10).until(
                lambda d: len(d.find_elements(By.CSS_SELECTOR, '#reading button.word')) >= 30)
            narrow.find_elements(By.CSS_SELECTOR, '#reading button.word')[-2].click()
            WebDriverWait(narrow, 10).until(lambda d: d.find_elements(By.CSS_SELECTOR, '.word-entry'))
            width = narrow.execute_script('return document.documentElement.scrollWidth')
            inner = narrow.execute_script('return window.innerWidth')
            self.assertLessEqual(width, inner, 'the page scrolls sideways at 360 px')
        finally:
            serve_fixture.quit_chromium(narrow)


if __name__ == '__main__':
    unittest.main()
