"""The page as a learner uses it every day, in Debian's Chromium, headless:
typing through an input method, the keys on entries and panels, the tab
stops, the history of what was typed, saved words and their export, the
forms of verbs and adjectives, and the contrast of every text and border."""

import csv
import io
import os
import subprocess
import sys
import time
import unittest

from selenium.common.exceptions import TimeoutException
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import serve_fixture  # noqa: E402

# The searches the page has asked for, recorded by a wrapper of fetch.
RECORD_SEARCHES = """
    window.zelkSearches = [];
    const real = window.fetch;
    window.fetch = function (url, opts) {
      if (String(url).startsWith('/api/search')) {
        window.zelkSearches.push(new URLSearchParams(String(url).split('?')[1]).get('q'));
      }
      return real(url, opts);
    };"""

# The files the page offers for download, recorded as text.
RECORD_DOWNLOADS = """
    window.zelkFiles = [];
    const realUrl = URL.createObjectURL;
    URL.createObjectURL = function (blob) {
      blob.text().then(t => window.zelkFiles.push(t));
      return realUrl.call(URL, blob);
    };"""

# Contrast of every visible text against what lies behind it, and of every
# control's border against the background around the control (WCAG's
# relative luminance); the failures as [what, text, ratio].
CONTRAST = """
    function rgba(c) {
      const m = /rgba?\\(([^)]+)\\)/.exec(c);
      if (!m) return null;
      const p = m[1].split(/[ ,\\/]+/).filter(Boolean).map(parseFloat);
      return [p[0], p[1], p[2], p.length > 3 ? p[3] : 1];
    }
    function lum(c) {
      const f = v => { v /= 255; return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4); };
      return 0.2126 * f(c[0]) + 0.7152 * f(c[1]) + 0.0722 * f(c[2]);
    }
    function ratio(a, b) {
      const x = lum(a), y = lum(b);
      return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05);
    }
    function behind(e) {
      for (; e; e = e.parentElement) {
        const c = rgba(getComputedStyle(e).backgroundColor);
        if (c && c[3] > 0.5) return c;
      }
      return [255, 255, 255, 1];
    }
    function visible(e) {
      const s = getComputedStyle(e);
      return s.visibility !== 'hidden' && s.display !== 'none' && e.getClientRects().length > 0 &&
             e.checkVisibility() &&
             !e.closest('[hidden]') && !e.closest('.hidden-label');
    }
    const failures = [];
    let texts = 0, borders = 0;
    for (const e of document.body.querySelectorAll('*')) {
      if (!visible(e)) continue;
      const own = Array.from(e.childNodes).some(n => n.nodeType === 3 && n.textContent.trim());
      if (own || e === document.getElementById('q')) {
        texts++;
        const r = ratio(rgba(getComputedStyle(e).color), behind(e));
        if (r < 4.5) failures.push(['text', e.tagName + '.' + e.className, e.textContent.slice(0, 30), r]);
      }
      const s = getComputedStyle(e);
      // A control's border, where one is drawn (a button drawn as a link is known by its text).
      if (e.matches('input, button, select, textarea') && s.borderTopStyle !== 'none' &&
          parseFloat(s.borderTopWidth) > 0) {
        borders++;
        const r = ratio(rgba(s.borderTopColor), behind(e.parentElement));
        if (r < 3) {
          failures.push(['border', e.tagName + '#' + e.id + '.' + e.className, e.textContent.slice(0, 30), r]);
        }
      }
    }
    return [failures, texts, borders];"""


class LearnerTest(serve_fixture.PageSession):

    def setUp(self):
        self.driver.get(self.server.url)
        self.driver.execute_script('localStorage.clear()')
        self.driver.get(self.server.url)
        self.wait.until(lambda d: d.execute_script(
            "return document.activeElement && document.activeElement.id === 'q'"))
        self.box = self.driver.find_element(By.ID, 'q')

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def active(self):
        """Where the focus is: 'box', ['entry', i], [class, i of its entry], or a tag name."""
        return self.js("""
            const a = document.activeElement;
            if (a.id === 'q') return 'box';
            const list = Array.from(document.querySelectorAll('#results > .entry'));
            const e = a.closest('#results > .entry');
            if (e === a) return ['entry', list.indexOf(e)];
            if (e) return [a.className.split(' ')[0], list.indexOf(e)];
            return a.tagName;""")

    def headwords(self):
        return self.js("""
            return Array.from(document.querySelectorAll('#results > .entry .headword')).map(h => {
              const c = h.cloneNode(true);
              c.querySelectorAll('rt').forEach(r => r.remove());
              return c.textContent;
            });""")

    def wait_first(self, headword, message=''):
        try:
            self.wait.until(lambda d: (self.headwords() or [None])[0] == headword)
        except TimeoutException:
            self.fail(f'{message}: results {self.headwords()}, not {headword} first')

    def search(self, word):
        """The word typed into an empty box (Escape closes what is open first)."""
        self.box = self.driver.find_element(By.ID, 'q')
        for _ in range(4):
            if not self.box.get_attribute('value'):
                break
            self.box.send_keys(Keys.ESCAPE)
        self.box.send_keys(word)

    def key(self, *keys):
        self.driver.switch_to.active_element.send_keys(*keys)

    def address(self):
        return self.js('return location.pathname + decodeURIComponent(location.search)')

    # ---- Input methods

    def test_no_search_while_composing(self):
        self.js(RECORD_SEARCHES)
        length = self.js('return history.length')
        self.box.click()
        for text in ('n', 'ね', 'ねk', 'ねこ'):
            self.driver.execute_cdp_cmd('Input.imeSetComposition', {
                'text': text, 'selectionStart': len(text), 'selectionEnd': len(text)})
            time.sleep(0.15)
        self.assertEqual(self.js('return window.zelkSearches'), [], 'a search mid-composition')
        self.assertEqual(self.address(), '/', 'the address changed mid-composition')
        self.assertEqual(self.js('return history.length'), length)
        self.assertNotIn('Nothing found', self.driver.find_element(By.ID, 'status').text)
        self.driver.execute_cdp_cmd('Input.insertText', {'text': 'ねこ'})
        self.wait_first('猫', 'after the commit')
        self.assertEqual(self.js('return window.zelkSearches'), ['ねこ'])
        self.assertEqual(self.address(), '/?q=ねこ')
        # Letters typed after the commit search again, as keys do.
        self.box.send_keys('じた')
        self.wait_first('猫舌', 'typed after the commit')
        self.assertEqual(self.js('return window.zelkSearches')[-1], 'ねこじた')

    # ---- Keys

    def test_enter_and_escape_on_entries_and_panels(self):
        self.search('書く')
        self.wait_first('書く', '書く')
        self.key(Keys.ARROW_DOWN)
        self.assertEqual(self.active(), ['entry', 0])
        # Enter opens the entry: its forms and its kanji.
        self.key(Keys.ENTER)
        entry = self.driver.find_element(By.CSS_SELECTOR, '#results > .entry')
        self.assertEqual(entry.get_attribute('aria-expanded'), 'true')
        self.wait.until(lambda d: entry.find_elements(By.CSS_SELECTOR, '.forms-table'))
        self.wait.until(lambda d: entry.find_elements(By.CSS_SELECTOR, '.more .kanji-info'))
        # Escape closes the entry, and the search stays.
        self.key(Keys.ESCAPE)
        self.assertEqual(entry.get_attribute('aria-expanded'), 'false')
        self.assertFalse(entry.find_elements(By.CSS_SELECTOR, '.forms-table'))
        self.assertEqual(self.active(), ['entry', 0])
        self.assertEqual(self.box.get_attribute('value'), '書く')
        # The arrows move inside the entry: the kanji first, then the star.
        self.key(Keys.ARROW_RIGHT)
        self.assertEqual(self.active(), ['kanji', 0])
        self.key(Keys.ENTER)
        panel = ':scope > .kanji-info'
        self.wait.until(lambda d: self.js('return !!arguments[0].querySelector(arguments[1])', entry, panel))
        self.wait.until(lambda d: self.active() == ['kanji-info', 0])
        # Escape closes the panel only, back to its kanji.
        self.key(Keys.ESCAPE)
        self.assertFalse(entry.find_elements(By.CSS_SELECTOR, '.kanji-info'))
        self.assertEqual(self.box.get_attribute('value'), '書く')
        self.assertEqual(self.active(), ['kanji', 0])
        # The panel is the innermost open thing wherever the focus is in its entry.
        self.key(Keys.ENTER)
        self.wait.until(lambda d: self.active() == ['kanji-info', 0])
        self.js('arguments[0].focus()', entry)
        self.key(Keys.ESCAPE)
        self.assertFalse(entry.find_elements(By.CSS_SELECTOR, '.kanji-info'))
        self.assertEqual(self.box.get_attribute('value'), '書く')
        # Then nothing is open, and Escape clears.
        self.key(Keys.ESCAPE)
        self.assertEqual(self.box.get_attribute('value'), '')
        self.assertEqual(self.active(), 'box')
        self.assertEqual(self.address(), '/')

    def test_tab_stops_of_cat(self):
        self.search('cat')
        self.wait_first('猫', 'cat')
        count = len(self.headwords())
        self.assertGreaterEqual(count, 3)
        per_entry = self.js("""
            const stops = Array.from(document.querySelectorAll('#results *')).filter(e =>
                e.tabIndex >= 0 && !e.disabled && e.getClientRects().length > 0);
            const list = Array.from(document.querySelectorAll('#results > .entry'));
            return list.map(e => stops.filter(s => e.contains(s)).length);""")
        self.assertEqual(len(per_entry), count)
        self.assertLessEqual(max(per_entry), 3, per_entry)
        # Tab itself: from the box through the page, each entry a few times at most.
        visits = {}
        seen = 0
        for _ in range(4 * count + 10):
            self.key(Keys.TAB)
            where = self.active()
            if where == 'box':
                break
            if isinstance(where, list):
                visits[where[1]] = visits.get(where[1], 0) + 1
                seen += 1
        self.assertEqual(sorted(visits), list(range(count)), 'every entry is reached by Tab')
        self.assertLessEqual(max(visits.values()), 3, visits)

    def test_focus_ring_covers_no_text(self):
        self.search('cat')
        self.wait_first('猫', 'cat')
        self.key(Keys.ARROW_DOWN)
        self.key(Keys.ARROW_RIGHT)
        self.assertEqual(self.active(), ['kanji', 0])
        # The ring of the kanji is drawn under it; its reading is above it.
        kanji = self.js("""
            const k = document.activeElement, s = getComputedStyle(k);
            const rt = k.closest('ruby').querySelector('rt').getBoundingClientRect();
            const r = k.getBoundingClientRect();
            const px = (s.boxShadow.match(/(-?[\\d.]+)px/g) || []).map(parseFloat);
            return [s.outlineStyle, px, rt.top, rt.bottom, r.bottom];""")
        outline, shadow, rt_top, rt_bottom, bottom = kanji
        self.assertEqual(outline, 'none')
        self.assertEqual(len(shadow), 4, 'a bar: offsets, no blur, no spread')
        x, y, blur, spread = shadow
        self.assertEqual((x, blur, spread), (0, 0, 0))
        self.assertGreater(y, 0, 'the bar is under the kanji')
        self.assertLess(rt_bottom, bottom, 'the reading ends above the bar')
        # Each ring drawn as an outline leaves the text of every element clear.
        for target in ('#results > .entry', '#results > .entry .star'):
            clash = self.js("""
                const e = document.querySelector(arguments[0]);
                e.focus();
                const s = getComputedStyle(e);
                if (s.outlineStyle === 'none') return 'no ring';
                const w = parseFloat(s.outlineWidth), o = parseFloat(s.outlineOffset);
                const r = e.getBoundingClientRect();
                const out = {l: r.left - o - w, t: r.top - o - w, r: r.right + o + w, b: r.bottom + o + w};
                const inn = {l: r.left - o, t: r.top - o, r: r.right + o, b: r.bottom + o};
                const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
                for (let n = walker.nextNode(); n; n = walker.nextNode()) {
                  if (!n.textContent.trim() || n.parentElement === e) continue;
                  if (!n.parentElement.checkVisibility()) continue;  // not drawn (a closed <details>)
                  const range = document.createRange();
                  range.selectNodeContents(n);
                  for (const t of range.getClientRects()) {
                    const inOuter = t.left < out.r && t.right > out.l && t.top < out.b && t.bottom > out.t;
                    const insideInner = t.left >= inn.l && t.right <= inn.r && t.top >= inn.t && t.bottom <= inn.b;
                    if (inOuter && !insideInner) return n.textContent;
                  }
                }
                return null;""", target)
            self.assertIsNone(clash, f'the ring of {target} covers "{clash}"')

    # ---- History

    def insert(self, text):
        """text typed in one input event, as an input method commits it: no
        keystroke in between that a slow machine could spread over a pause."""
        self.driver.execute_cdp_cmd('Input.insertText', {'text': text})

    def delete_all(self):
        self.box.send_keys(Keys.CONTROL, 'a')
        self.box.send_keys(Keys.BACKSPACE)

    def test_history_follows_what_the_learner_did(self):
        self.box.click()
        self.insert('cat')
        self.wait_first('猫', 'cat')
        time.sleep(1.3)  # a pause: "cat" is a history entry of its own
        self.delete_all()
        self.wait.until(lambda d: not self.headwords())
        self.assertEqual(self.address(), '/', 'an empty box keeps ?q= in the address')
        self.insert('dog')
        self.wait_first('犬', 'dog')
        self.assertEqual(self.address(), '/?q=dog')
        self.driver.back()
        self.wait.until(lambda d: self.box.get_attribute('value') == 'cat')
        self.wait_first('猫', 'back from dog')
        self.assertEqual(self.address(), '/?q=cat')
        # The empty box is no stop of its own, even after a pause.
        self.driver.forward()
        self.wait_first('犬', 'forward to dog')
        self.box.send_keys(Keys.ESCAPE)
        self.assertEqual(self.address(), '/')
        time.sleep(1.3)
        self.insert('eat')
        self.wait_first('食べる', 'eat')
        self.driver.back()
        self.wait.until(lambda d: self.box.get_attribute('value') == 'dog')
        self.driver.back()
        self.wait.until(lambda d: self.box.get_attribute('value') == 'cat')
        # Changes within a pause replace the entry: "kitten" right after
        # "water" leaves one entry, and Back from it is "dog", where it began.
        self.driver.forward()
        self.wait.until(lambda d: self.box.get_attribute('value') == 'dog')
        self.delete_all()
        self.insert('water')
        self.wait_first('水', 'water')
        self.delete_all()
        self.insert('kitten')
        self.wait_first('子猫', 'kitten')
        self.driver.back()
        self.wait.until(lambda d: self.box.get_attribute('value') == 'dog')
        # A reload keeps the word; an empty box reloads empty.
        self.driver.refresh()
        self.wait_first('犬', 'reloaded')
        self.driver.find_element(By.ID, 'q').send_keys(Keys.ESCAPE)
        self.assertEqual(self.address(), '/')
        self.driver.refresh()
        self.wait.until(lambda d: d.find_element(By.ID, 'q').get_attribute('value') == '')
        self.assertFalse(self.headwords())

    def test_back_restores_scroll_and_the_open_entry(self):
        self.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
            'width': 800, 'height': 420, 'deviceScaleFactor': 1, 'mobile': False})
        try:
            self.search('to')
            self.wait.until(lambda d: len(self.headwords()) >= 6)
            time.sleep(1.2)
            entries = self.driver.find_elements(By.CSS_SELECTOR, '#results > .entry')
            self.js('arguments[0].focus(); arguments[0].scrollIntoView()', entries[4])
            self.key(Keys.ENTER)
            self.assertEqual(entries[4].get_attribute('aria-expanded'), 'true')
            time.sleep(0.3)
            scroll = self.js('return window.scrollY')
            self.assertGreater(scroll, 0, 'nothing to scroll')
            self.box = self.driver.find_element(By.ID, 'q')
            self.js('arguments[0].focus(); arguments[0].select()', self.box)
            self.insert('dog')
            self.wait_first('犬', 'dog')
            self.driver.back()
            self.wait.until(lambda d: self.box.get_attribute('value') == 'to')
            self.wait.until(lambda d: d.execute_script(
                "const e = document.querySelectorAll('#results > .entry')[4];"
                "return e && e.getAttribute('aria-expanded') === 'true'"))
            self.wait.until(lambda d: abs(d.execute_script('return window.scrollY') - scroll) < 30)
            # Back once more: the same word with the entry closed.
            self.driver.back()
            self.wait.until(lambda d: d.execute_script(
                "return !document.querySelector('#results > .entry.open')"))
            self.assertEqual(self.box.get_attribute('value'), 'to')
        finally:
            self.driver.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})

    # ---- Saved words, recent searches, export

    def test_star_reload_saved_list_and_export(self):
        self.search('書く')
        self.wait_first('書く', '書く')
        star = self.driver.find_element(By.CSS_SELECTOR, '#results > .entry .star')
        self.assertEqual(star.get_attribute('aria-pressed'), 'false')
        star.click()
        self.assertEqual(star.get_attribute('aria-pressed'), 'true')
        time.sleep(1.2)  # a pause: 書く is a recent search
        self.driver.refresh()
        self.wait_first('書く', 'reloaded')
        star = self.driver.find_element(By.CSS_SELECTOR, '#results > .entry .star')
        self.assertEqual(star.get_attribute('aria-pressed'), 'true', 'the star after a reload')
        # A word saved from another part of the page, with its sentence.
        self.search('taberu')
        self.wait_first('食べる', 'taberu')
        self.js("""
            const entry = document.querySelector('#results > .entry').zelkEntry;
            document.dispatchEvent(new CustomEvent('zelk:save',
                {detail: {entry: entry, sentence: '毎朝パンを食べる。'}}));""")
        self.driver.find_element(By.ID, 'q').send_keys(Keys.ESCAPE)
        home = self.driver.find_element(By.ID, 'home')
        self.assertTrue(home.is_displayed(), 'the empty box shows the lists')
        saved = [e.text for e in home.find_elements(By.CSS_SELECTOR, '#saved-list .saved-head')]
        self.assertEqual(saved, ['食べる [たべる]', '書く [かく]'])
        recent = [e.text for e in home.find_elements(By.CSS_SELECTOR, '#recent-list button')]
        self.assertIn('書く', recent)
        # The files parse back into the saved words, in the columns of zelk-find --tsv.
        self.js(RECORD_DOWNLOADS)
        self.driver.find_element(By.ID, 'export-tsv').click()
        self.driver.find_element(By.ID, 'export-csv').click()
        self.wait.until(lambda d: len(d.execute_script('return window.zelkFiles')) == 2)
        tsv, csv_text = self.js('return window.zelkFiles')
        rows = [line.split('\t') for line in tsv.splitlines() if not line.startswith('#')]
        self.assertIn('#separator:tab', tsv.splitlines())
        self.assertEqual([r[:2] for r in rows], [['食べる', 'たべる'], ['書く', 'かく']])
        self.assertTrue(all(len(r) == 5 for r in rows), rows)
        self.assertEqual(rows[0][4], '毎朝パンを食べる。')
        self.assertEqual(rows[1][2], '(1) to write; to compose; to pen; (2) to draw; to paint')
        self.assertEqual(rows[1][3].split(), ['v5k', 'vt', 'P'])
        parsed = list(csv.reader(io.StringIO(
            '\n'.join(l for l in csv_text.splitlines() if not l.startswith('#')))))
        self.assertEqual(parsed, rows, 'the CSV holds what the TSV holds')
        self.assertEqual(self.tsv_of_find('書く'), rows[1][:4], 'as zelk-find --tsv gives it')
        # Both lists can be cleared.
        self.driver.find_element(By.ID, 'clear-saved').click()
        self.driver.find_element(By.ID, 'clear-recent').click()
        self.assertFalse(home.find_elements(By.CSS_SELECTOR, '#saved-list li'))
        self.assertFalse(home.find_elements(By.CSS_SELECTOR, '#recent-list li'))
        self.assertEqual(self.js("return localStorage.getItem('zelk.saved')"), '[]')
        self.driver.refresh()
        self.search('書く')
        self.wait_first('書く', '書く')
        star = self.driver.find_element(By.CSS_SELECTOR, '#results > .entry .star')
        self.assertEqual(star.get_attribute('aria-pressed'), 'false')

    def tsv_of_find(self, word):
        """zelk-find --tsv's first line for word over the served dictionary."""
        out = subprocess.run(
            [os.path.join(os.environ['ZELK_BINARY_DIR'], 'zelk-find'), '-d',
             os.path.join(self.server.dir, 'words'), '--build', '--tsv', '-n', '1', word],
            capture_output=True, text=True, check=True).stdout
        return out.splitlines()[0].split('\t')

    # ---- Forms

    def forms_of(self, word, headword):
        self.search(word)
        self.wait_first(headword, word)
        entry = self.driver.find_element(By.CSS_SELECTOR, '#results > .entry')
        self.js('arguments[0].focus()', entry)
        self.key(Keys.ENTER)
        self.wait.until(lambda d: entry.find_elements(By.CSS_SELECTOR, '.forms-table tbody tr'))
        return self.js("""
            const t = arguments[0].querySelector('.forms-table');
            const columns = Array.from(t.querySelectorAll('thead th')).slice(1).map(th => th.textContent);
            const rows = {};
            for (const tr of t.querySelectorAll('tbody tr')) {
              const cells = {};
              Array.from(tr.querySelectorAll('td')).forEach((td, i) => {
                const f = td.querySelector('.form'), r = td.querySelector('.form-reading');
                cells[columns[i]] = f ? [f.textContent, r ? r.textContent : f.textContent] : null;
              });
              rows[tr.querySelector('th').textContent] = cells;
            }
            return rows;""", entry)

    def test_forms_tables(self):
        cases = [
            ('書く', '書く', [('past', 'plain', '書いた', 'かいた'), ('non-past', 'polite negative', '書きません', 'かきません'),
                            ('te-form', 'plain', '書いて', 'かいて'), ('potential', 'plain', '書ける', 'かける')]),
            ('食べる', '食べる', [('non-past', 'negative', '食べない', 'たべない'), ('passive', 'plain', '食べられる', 'たべられる'),
                              ('volitional', 'polite', '食べましょう', 'たべましょう')]),
            ('する', '為る', [('non-past', 'negative', None, 'しない'), ('past', 'plain', None, 'した'),
                             ('potential', 'plain', None, 'できる')]),
            ('来る', '来る', [('non-past', 'negative', '来ない', 'こない'), ('te-form', 'plain', '来て', 'きて'),
                            ('imperative', 'plain', '来い', 'こい')]),
            ('行く', '行く', [('te-form', 'plain', '行って', 'いって'), ('past', 'plain', '行った', 'いった')]),
            ('高い', '高い', [('past', 'plain', '高かった', 'たかかった'), ('non-past', 'negative', '高くない', 'たかくない'),
                            ('conditional', 'plain', '高ければ', 'たかければ')]),
            ('静か', '静か', [('non-past', 'plain', '静かだ', 'しずかだ'), ('past', 'plain', '静かだった', 'しずかだった'),
                            ('te-form', 'plain', '静かで', 'しずかで')]),
        ]
        for word, headword, facts in cases:
            rows = self.forms_of(word, headword)
            for row, column, form, reading in facts:
                cell = rows.get(row, {}).get(column)
                self.assertIsNotNone(cell, f'{word}: no {row}, {column} in {rows}')
                if form:
                    self.assertEqual(cell[0], form, f'{word}: {row}, {column}')
                self.assertEqual(cell[1], reading, f'{word}: {row}, {column} (reading)')
        # An adjective has no imperative, a noun no forms at all.
        self.assertNotIn('imperative', self.forms_of('高い', '高い'))
        self.search('cat')
        self.wait_first('猫', 'cat')
        entry = self.driver.find_element(By.CSS_SELECTOR, '#results > .entry')
        self.js('arguments[0].focus()', entry)
        self.key(Keys.ENTER)
        time.sleep(0.5)
        self.assertFalse(entry.find_elements(By.CSS_SELECTOR, '.forms'))

    # ---- Reading an entry

    def test_an_entry_a_learner_reads(self):
        # The whole reading marked when the reading matched, the kana of the headword too.
        self.search('たべる')
        self.wait_first('食べる', 'たべる')
        marked = self.js("""
            const h = document.querySelector('#results > .entry .headword');
            return [Array.from(h.querySelectorAll('rt mark')).map(m => m.textContent).join(''),
                    Array.from(h.querySelectorAll(':scope > mark')).map(m => m.textContent).join('')];""")
        self.assertEqual(marked, ['た', 'べる'])
        # The chain with each step's form; its English parts marked as English.
        self.search('たべた')
        self.wait_first('食べる', 'たべた')
        chain = self.driver.find_element(By.CSS_SELECTOR, '#results > .entry .chain')
        self.assertEqual(chain.text, 'たべた ← たべる (past)')
        self.assertEqual([s.get_attribute('lang') for s in chain.find_elements(By.CSS_SELECTOR, '.step')], ['en'])
        # Each entry a heading; the glosses English; the parts of speech once a group.
        self.search('行く')
        self.wait_first('行く', '行く')
        entry = self.driver.find_element(By.CSS_SELECTOR, '#results > .entry')
        self.assertEqual(len(entry.find_elements(By.CSS_SELECTOR, 'h2')), 1)
        self.assertEqual(entry.get_attribute('aria-labelledby'),
                         entry.find_element(By.CSS_SELECTOR, 'h2').get_attribute('id'))
        senses = entry.find_elements(By.CSS_SELECTOR, '.senses > li')
        groups = entry.find_elements(By.CSS_SELECTOR, '.pos')
        self.assertEqual(len(senses), 9)
        self.assertLess(len(groups), len(senses) / 2, 'the part of speech on every sense')
        self.assertTrue(all(s.get_attribute('lang') == 'en'
                            for s in entry.find_elements(By.CSS_SELECTOR, '.senses')))

    # ---- Contrast

    def test_contrast_in_both_themes(self):
        try:
            for scheme in ('light', 'dark'):
                self.driver.execute_cdp_cmd('Emulation.setEmulatedMedia', {
                    'features': [{'name': 'prefers-color-scheme', 'value': scheme}]})
                # The home view with its lists, then results with every kind of part.
                self.search('書く')
                self.wait_first('書く', '書く')
                self.driver.find_element(By.CSS_SELECTOR, '#results > .entry .star').click()
                self.driver.find_element(By.ID, 'q').send_keys(Keys.ESCAPE)
                failures, texts, borders = self.js(CONTRAST)
                self.assertEqual(failures, [], f'{scheme}, the home view')
                self.assertGreater(borders, 3)
                for word in ('かく', 'たべた', 'cat'):
                    self.search(word)
                    self.wait.until(lambda d: self.headwords())
                    entry = self.driver.find_element(By.CSS_SELECTOR, '#results > .entry')
                    self.js('arguments[0].focus()', entry)
                    self.key(Keys.ENTER)
                    time.sleep(0.4)
                    failures, texts, borders = self.js(CONTRAST)
                    self.assertEqual(failures, [], f'{scheme}, {word}')
                    self.assertGreater(texts, 10)
                self.driver.execute_script('localStorage.clear()')
        finally:
            self.driver.execute_cdp_cmd('Emulation.setEmulatedMedia', {'features': []})


if __name__ == '__main__':
    unittest.main(verbosity=2)
