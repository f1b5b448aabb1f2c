"""Component click to list in Chromium: kanji_page.py BUILD_DIR [ROUNDS].
Starts zelk-serve on the tests' small dictionary with the whole KANJIDIC
(Debian's), opens the kanji finder and, ROUNDS times, chooses components
one after the other (犭 田, 氵 母, 口 木, 亻 木) and takes them back, 0.3 s
apart as a person clicks. Prints the median, 95th percentile and largest
of the page's own measures: 'zelk-component-to-list', from the click to
the frame after the list and the picker show the answer; the fetch of the
answer (the server's own part is kanji_find_bench's BM_ComponentAnswer);
and 'zelk-component-render', the page's update of the picker and list."""

import os
import statistics
import sys
import time

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'browser'))
import serve_fixture  # noqa: E402

CHOICES = [('犭', '田'), ('氵', '母'), ('口', '木'), ('亻', '木')]


def summary(name, values):
    values = sorted(values)
    p95 = values[min(len(values) - 1, int(0.95 * len(values)))]
    return (f'{name}: {len(values)} clicks, median {statistics.median(values):.1f} ms, '
            f'p95 {p95:.1f} ms, max {values[-1]:.1f} ms')


def main():
    os.environ['ZELK_BINARY_DIR'] = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    server = serve_fixture.Server()
    driver = serve_fixture.chromium(1280, 900)
    try:
        wait = WebDriverWait(driver, 10)
        driver.get(server.url)
        driver.find_element(By.CSS_SELECTOR, '#kanji-finder > summary').click()
        wait.until(lambda d: len(d.find_elements(By.CSS_SELECTOR, '#kanji-picker button.component')) > 200)
        time.sleep(0.5)
        for _ in range(rounds):
            for pair in CHOICES:
                for c in pair + tuple(reversed(pair)):
                    driver.find_element(By.CSS_SELECTOR, f'#kanji-picker button[data-component="{c}"]').click()
                    time.sleep(0.3)
        page = driver.execute_script(
            "return performance.getEntriesByName('zelk-component-to-list').map(m => m.duration)")
        render = driver.execute_script(
            "return performance.getEntriesByName('zelk-component-render').map(m => m.duration)")
        fetches = driver.execute_script(
            "return performance.getEntriesByType('resource')"
            ".filter(r => r.name.includes('/api/components?')).map(r => r.duration)")
    finally:
        serve_fixture.quit_chromium(driver)
        server.close()
    print(summary('component click to list', page))
    print(summary('its fetch', fetches))
    print(summary('its picker and list update', render))


if __name__ == '__main__':
    main()
