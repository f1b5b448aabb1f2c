"""Finding a kanji in a real browser (Debian's Chromium, headless): choose
components and see the list narrow to 猫; draw 十 and 口 with the pointer
and find each among the first five; open a kanji's panel from the keyboard
and close it with Escape; the finder at 360 px; a server without the
handwriting model."""

import os
import sys
import unittest

from selenium.common.exceptions import TimeoutException
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.actions.pointer_input import PointerInput
from selenium.webdriver.common.actions import interaction
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import serve_fixture  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def drawn_strokes(kanji):
    """The strokes of kanji from the tests' table (a box of 100 x 100)."""
    table = os.path.join(HERE, '..', 'handwriting', 'strokes.tsv')
    with open(table, encoding='utf-8') as f:
        for line in f:
            if line.startswith('#') or not line.strip():
                continue
            k, _, strokes = line.rstrip('\n').split('\t')
            if k == kanji:
                out = []
                for s in strokes.split(';'):
                    n = [float(v) for v in s.split(',')]
                    out.append(list(zip(n[0::2], n[1::2])))
                return out
    raise KeyError(kanji)


class KanjiFinderTest(serve_fixture.PageSession):

    def setUp(self):
        self.driver.get(self.server.url)
        self.wait.until(lambda d: d.execute_script(
            "return document.activeElement && document.activeElement.id === 'q'"))

    def open_finder(self):
        self.driver.find_element(By.CSS_SELECTOR, '#kanji-finder > summary').click()
        self.wait.until(lambda d: len(d.find_elements(By.CSS_SELECTOR, '#kanji-picker button.component')) > 200)

    def component(self, c):
        return self.driver.find_element(By.CSS_SELECTOR, f'#kanji-picker button.component[data-component="{c}"]')

    def found(self):
        return self.driver.execute_script(
            "return Array.from(document.querySelectorAll('#kanji-found button')).map(b => b.dataset.kanji)")

    def test_components_narrow_to_neko(self):
        self.open_finder()
        self.component('犭').click()
        self.wait.until(lambda d: len(self.found()) > 5)
        with_dog = self.found()
        self.assertIn('猫', with_dog)
        self.assertEqual(self.component('犭').get_attribute('aria-pressed'), 'true')
        # A component no kanji with 犭 has is disabled; 田 is not.
        self.assertFalse(self.component('田').get_property('disabled'))
        self.assertTrue(self.component('鼻').get_property('disabled'))
        self.component('田').click()
        self.wait.until(lambda d: 0 < len(self.found()) < len(with_dog))
        self.assertIn('猫', self.found())
        # The stroke filter narrows it to 猫 alone.
        self.driver.find_element(By.ID, 'kanji-strokes').send_keys('11')
        self.wait.until(lambda d: self.found() == ['猫'])
        # The list's update after a click, as the page measured it.
        times = self.driver.execute_script(
            "return performance.getEntriesByName('zelk-component-to-list').map(e => e.duration)")
        self.assertTrue(times, 'no click-to-list measure')
        print(f'component click to list: {", ".join(f"{t:.1f}" for t in times)} ms', file=sys.stderr)
        # Choosing 猫 in the list searches for it and opens its panel.
        self.driver.find_element(By.CSS_SELECTOR, '#kanji-found button[data-kanji="猫"]').click()
        panel = self.wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, '#kanji-finder .kanji-info'))[0]
        self.assertIn('secondary school (jōyō)', panel.text)
        self.assertEqual(self.driver.find_element(By.ID, 'q').get_attribute('value'), '猫')
        # The keyboard: arrows move among the components that can be chosen,
        # Space chooses.
        reset = self.driver.find_element(By.CSS_SELECTOR, '#kanji-finder .finder-reset')
        reset.click()
        self.wait.until(lambda d: not d.find_elements(By.CSS_SELECTOR, '#kanji-picker button[aria-pressed="true"]'))
        self.driver.execute_script("arguments[0].focus()", self.component('一'))
        self.driver.switch_to.active_element.send_keys(Keys.ARROW_RIGHT)
        self.assertEqual(self.driver.switch_to.active_element.get_attribute('data-component'), '丨')
        self.driver.switch_to.active_element.send_keys(Keys.ARROW_DOWN)
        self.assertEqual(self.driver.switch_to.active_element.get_attribute('data-component'), '二')
        self.driver.switch_to.active_element.send_keys(Keys.SPACE)
        self.wait.until(lambda d: self.component('二').get_attribute('aria-pressed') == 'true')
        # A component of the panel starts a new choice with it alone.
        panel.find_element(By.CSS_SELECTOR, 'button.chip[data-component="艹"]').click()
        self.wait.until(lambda d: self.component('艹').get_attribute('aria-pressed') == 'true'
                        and self.component('犭').get_attribute('aria-pressed') == 'false')

    def draw(self, strokes):
        canvas = self.driver.find_element(By.ID, 'kanji-pad')
        size = canvas.size
        builder = ActionBuilder(self.driver, mouse=PointerInput(interaction.POINTER_PEN, 'pen'))
        pen = builder.pointer_action

        def at(p):  # the table's 100 x 100 onto the canvas, from its centre
            return int(p[0] * size['width'] / 100 - size['width'] / 2), int(p[1] * size['height'] / 100 - size['height'] / 2)

        for n, stroke in enumerate(strokes):
            x, y = at(stroke[0])
            pen.move_to(canvas, x, y)
            pen.pointer_down()
            for a, b in zip(stroke, stroke[1:]):
                # The points between, as a pen moves.
                for step in range(1, 6):
                    p = (a[0] + (b[0] - a[0]) * step / 5, a[1] + (b[1] - a[1]) * step / 5)
                    x, y = at(p)
                    pen.move_to(canvas, x, y)
            pen.pointer_up()
        builder.perform()

    def candidates(self):
        return self.driver.execute_script(
            "return Array.from(document.querySelectorAll('#kanji-candidates button')).map(b => b.dataset.kanji)")

    def test_draw_ju_and_kuchi(self):
        self.open_finder()
        self.wait.until(lambda d: 'Draw the kanji' in d.find_element(By.CSS_SELECTOR, '.pad-note').text)
        for kanji in ('十', '口'):
            self.driver.find_element(By.ID, 'kanji-pad-clear').click()
            self.wait.until(lambda d: not self.candidates())
            strokes = drawn_strokes(kanji)
            # Candidates after the first stroke already.
            self.draw(strokes[:1])
            self.wait.until(lambda d: self.candidates())
            self.draw(strokes[1:])
            try:
                self.wait.until(lambda d: kanji in self.candidates()[:5])
            except TimeoutException:
                self.fail(f'{kanji}: not in the first five of {self.candidates()}')
            self.assertLessEqual(len(self.candidates()), 10)
        # Undo takes the last stroke back: 口 less a stroke is not 口 first.
        self.driver.find_element(By.ID, 'kanji-pad-undo').click()
        self.wait.until(lambda d: self.candidates() and self.candidates()[0] != '口')
        # A candidate opens its panel.
        self.driver.find_element(By.ID, 'kanji-pad-clear').click()
        self.draw(drawn_strokes('十'))
        self.wait.until(lambda d: '十' in self.candidates())
        self.driver.find_element(By.CSS_SELECTOR, '#kanji-candidates button[data-kanji="十"]').click()
        self.wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, '#kanji-finder .kanji-info'))

    def test_panel_from_the_keyboard_and_escape(self):
        box = self.driver.find_element(By.ID, 'q')
        box.send_keys('cat')
        self.wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, '#results > .entry .kanji'))
        kanji = self.driver.find_element(By.CSS_SELECTOR, '#results > .entry .kanji')
        # Tab from the box reaches the entry (after the finder's summary), the
        # arrow within it the kanji.
        entry = self.driver.find_element(By.CSS_SELECTOR, '#results > .entry')
        for _ in range(10):
            self.driver.switch_to.active_element.send_keys(Keys.TAB)
            if self.driver.switch_to.active_element == entry:
                break
        self.assertEqual(self.driver.switch_to.active_element, entry, 'Tab never reached the entry')
        entry.send_keys(Keys.ARROW_RIGHT)
        self.assertEqual(self.driver.switch_to.active_element, kanji, 'the arrow did not reach the kanji')
        kanji.send_keys(Keys.ENTER)
        panel = self.wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, '#results > .entry .kanji-info'))[0]
        self.wait.until(lambda d: d.switch_to.active_element == panel)
        text = panel.text
        for label in ('secondary school (jōyō)', 'old JLPT level 2', '1,702nd most used of 2,500',
                      'radical 94 犬', 'ビョウ'):
            self.assertIn(label, text)
        # The components are buttons; the close control is there.
        self.assertTrue(panel.find_elements(By.CSS_SELECTOR, 'button.chip[data-component="犭"]'))
        self.assertTrue(panel.find_elements(By.CSS_SELECTOR, 'button.kanji-close'))
        # Readings are never broken inside.
        self.assertEqual(self.driver.execute_script(
            "return getComputedStyle(arguments[0].querySelector('.reading-item')).whiteSpace", panel), 'nowrap')
        self.driver.switch_to.active_element.send_keys(Keys.ESCAPE)
        self.wait.until(lambda d: not d.find_elements(By.CSS_SELECTOR, '.kanji-info'))
        self.assertEqual(self.driver.switch_to.active_element, kanji, 'focus not back on the kanji')
        self.assertEqual(box.get_attribute('value'), 'cat', 'Escape in the panel cleared the search')
        # The close control does the same.
        kanji.send_keys(Keys.ENTER)
        panel = self.wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, '#results > .entry .kanji-info'))[0]
        panel.find_element(By.CSS_SELECTOR, 'button.kanji-close').click()
        self.wait.until(lambda d: not d.find_elements(By.CSS_SELECTOR, '.kanji-info'))

    def test_marks_are_not_kanji(self):
        # 々 and ヶ in a headword are not offered as kanji; 人 and 一, 月 are.
        for word, mark, kanji in (('hitobito', '々', ['人']), ('ikkagetsu', 'ヶ', ['一', '月'])):
            box = self.driver.find_element(By.ID, 'q')
            box.send_keys(Keys.ESCAPE)
            box.send_keys(word)
            try:
                self.wait.until(lambda d: mark in d.execute_script(
                    "const h = document.querySelector('#results > .entry .headword'); return h ? h.textContent : ''"))
            except TimeoutException:
                self.fail(f'{word}: no headword with {mark}')
            offered = self.driver.execute_script(
                "return Array.from(document.querySelector('#results > .entry').querySelectorAll('.kanji'))"
                ".map(k => k.dataset.kanji)")
            self.assertEqual(offered, kanji, word)

    def test_finder_at_360_px(self):
        self.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
            'width': 360, 'height': 740, 'deviceScaleFactor': 1, 'mobile': True})
        try:
            self.driver.get(self.server.url)
            self.open_finder()
            self.component('口').click()
            self.wait.until(lambda d: len(self.found()) > 10)
            wide = self.driver.execute_script(
                "return Math.max(document.documentElement.scrollWidth, window.innerWidth)")
            self.assertLessEqual(wide, 360, 'the finder overflows sideways at 360 px')
            # The picker scrolls inside itself.
            self.assertTrue(self.driver.execute_script(
                "const p = document.getElementById('kanji-picker'); return p.scrollHeight > p.clientHeight"))
            self.assertLessEqual(self.driver.find_element(By.ID, 'kanji-pad').size['width'], 360)
        finally:
            self.driver.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})


class WithoutModelTest(unittest.TestCase):
    """A server whose handwriting model does not open: the page says so,
    and the components still work."""

    def test_page_says_there_is_no_model(self):
        server = serve_fixture.Server(extra_args=['--handwriting-model', '/nonexistent/zelk.model'])
        driver = serve_fixture.chromium()
        try:
            self.assertIn('no handwriting model', server.stderr())
            wait = WebDriverWait(driver, 10)
            driver.get(server.url)
            driver.find_element(By.CSS_SELECTOR, '#kanji-finder > summary').click()
            wait.until(lambda d: 'Handwriting is off' in d.find_element(By.CSS_SELECTOR, '.pad-note').text)
            wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, '#kanji-picker button.component[data-component="氵"]'))
            driver.find_element(By.CSS_SELECTOR, '#kanji-picker button.component[data-component="氵"]').click()
            wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, '#kanji-found button[data-kanji="海"]'))
        finally:
            serve_fixture.quit_chromium(driver)
            status = server.close()
        self.assertEqual(status, 0)


if __name__ == '__main__':
    unittest.main(verbosity=2)
