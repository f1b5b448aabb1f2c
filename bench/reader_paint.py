"""Keystroke to painted reading in Chromium: reader_paint.py URL [ROUNDS].
Puts a paragraph of 200 characters of everyday Japanese into the reading
pane, then types one more character at its end, a key at a time (300 ms
apart, so that each reading is painted before the next key), and prints
the median and 95th percentile of the page's own measure
(performance.measure 'zelk-text-keystroke-to-paint': from the input event
to the frame after the reading of the whole paragraph is in the page)."""

import os
import statistics
import sys
import time

from selenium.webdriver.common.by import By

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'browser'))
import serve_fixture  # noqa: E402


def paragraph():
    here = os.path.dirname(os.path.abspath(__file__))
    lines = [l.strip() for l in open(os.path.join(here, 'text_everyday.txt'), encoding='utf-8')
             if l.strip() and not l.startswith('#')]
    text = ''
    for line in lines:
        if len(text) + len(line) > 200:
            break
        text += line
    return text


def main():
    url = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    text = paragraph()
    driver = serve_fixture.chromium(1280, 900)
    try:
        driver.get(url)
        driver.execute_script("document.getElementById('reader').open = true;")
        box = driver.find_element(By.ID, 'text')
        driver.execute_script("arguments[0].value = arguments[1];", box, text)
        for i in range(rounds):
            box.send_keys('猫' if i % 2 == 0 else '\b')
            time.sleep(0.3)
        measures = driver.execute_script(
            "return performance.getEntriesByName('zelk-text-keystroke-to-paint').map(m => m.duration)")
    finally:
        serve_fixture.quit_chromium(driver)
    measures.sort()
    p95 = measures[min(len(measures) - 1, int(0.95 * len(measures)))]
    print(f'keystroke-to-painted-reading, {len(text)} characters: {len(measures)} keystrokes, '
          f'median {statistics.median(measures):.1f} ms, p95 {p95:.1f} ms (goal: median under 50 ms)')


if __name__ == '__main__':
    main()
