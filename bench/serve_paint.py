"""Keystroke to paint in Chromium: serve_paint.py URL [ROUNDS]. Types each
word into the page a key at a time, as a person types (120 ms apart), and
prints the median and 95th percentile of the page's own measures
(performance.measure 'zelk-keystroke-to-paint': from the input event to
the frame after the answer is in the page)."""

import os
import statistics
import sys
import time

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'browser'))
import serve_fixture  # noqa: E402

WORDS = ['cat', 'water', 'go', 'neko', 'taberu', 'ねこ', '日本', 'たべた', 'kitten', 'dictionary']


def main():
    url = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    driver = serve_fixture.chromium(1280, 900)
    try:
        driver.get(url)
        box = driver.find_element(By.ID, 'q')
        for _ in range(rounds):
            for word in WORDS:
                box.send_keys(Keys.ESCAPE)
                for ch in word:
                    box.send_keys(ch)
                    time.sleep(0.12)
                time.sleep(0.3)
        measures = driver.execute_script(
            "return performance.getEntriesByName('zelk-keystroke-to-paint').map(m => m.duration)")
    finally:
        serve_fixture.quit_chromium(driver)
    measures.sort()
    p95 = measures[min(len(measures) - 1, int(0.95 * len(measures)))]
    print(f'keystroke-to-paint: {len(measures)} keystrokes, median {statistics.median(measures):.1f} ms, '
          f'p95 {p95:.1f} ms, max {measures[-1]:.1f} ms')


if __name__ == '__main__':
    main()
