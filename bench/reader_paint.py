"""Keystroke to painted reading in Chromium: reader_paint.py URL [ROUNDS].
Puts a paragraph of 200 characters of everyday Japanese into the reading
pane, then types one more character at its end and takes it back, a key at
a time (300 ms apart, so that each reading is painted before the next key),
then a new sentence after it, a key at a time, each key a text the page has
not read yet; it prints for each the median and 95th percentile of the
page's own measure
(performance.measure 'zelk-text-keystroke-to-paint': from the input event
to the frame after the reading of the whole paragraph is in the page).

It also prints where that time goes, from the page's other measures: the
answer's arrival (keystroke to answer), the page's own work on it (answer to
nodes built) and the frame after it (built to paint); and a floor typed
between the reader's keys, in the same run: a box whose input handler does
nothing but wait for the same frame, so that the load of a shared machine
shows in the floor as well."""

import os
import statistics
import sys
import time

from selenium.webdriver.common.by import By

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'browser'))
import serve_fixture  # noqa: E402

# A box of the bench's own: keystroke to the frame after it, as the reader
# measures its paint, with no work between.
FLOOR_BOX = """
const floor = document.createElement('textarea');
floor.id = 'bench-floor';
document.body.appendChild(floor);
let n = 0;
floor.addEventListener('input', function (e) {
  const mark = 'bench-floor-' + (++n);
  performance.mark(mark, { startTime: e.timeStamp });
  requestAnimationFrame(function () {
    setTimeout(function () { performance.measure('bench-floor-keystroke-to-paint', mark); }, 0);
  });
});
"""


# Typed after the paragraph a key at a time: every keystroke a new text.
NEW_SENTENCE = '昨日は友達と駅の近くの店で新しい本を買いました。'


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


def durations(driver, name):
    return driver.execute_script(
        "return performance.getEntriesByName(arguments[0]).map(m => m.duration)", name)


def summary(values):
    values = sorted(values)
    if not values:
        return 'none'
    p95 = values[min(len(values) - 1, int(0.95 * len(values)))]
    return f'median {statistics.median(values):.1f} ms, p95 {p95:.1f} ms'


def main():
    url = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    text = paragraph()
    driver = serve_fixture.chromium(1280, 900)
    phases = []
    try:
        driver.get(url)
        driver.execute_script("document.getElementById('reader').open = true;")
        driver.execute_script(FLOOR_BOX)
        box = driver.find_element(By.ID, 'text')
        floor = driver.find_element(By.ID, 'bench-floor')
        driver.execute_script("arguments[0].value = arguments[1];", box, text)
        for name, keys in (('one character typed and taken back', ['猫' if i % 2 == 0 else '\b' for i in range(rounds)]),
                           ('a new sentence typed', list(NEW_SENTENCE))):
            driver.execute_script("performance.clearMeasures()")
            for key in keys:
                box.send_keys(key)
                time.sleep(0.3)
                floor.send_keys(key)
                time.sleep(0.1)
            phases.append((name, durations(driver, 'zelk-text-keystroke-to-paint'),
                           durations(driver, 'zelk-text-keystroke-to-answer'),
                           durations(driver, 'zelk-text-keystroke-to-built'),
                           durations(driver, 'bench-floor-keystroke-to-paint')))
    finally:
        serve_fixture.quit_chromium(driver)
    for name, paint, answer, built, floor_paint in phases:
        print(f'keystroke-to-painted-reading, {len(text)} characters, {name}: {len(paint)} keystrokes, '
              f'{summary(paint)} (goal: median under 50 ms)')
        if len(answer) == len(built) == len(paint):
            print(f'  keystroke to answer: {summary(answer)}')
            print(f'  answer to nodes built: {summary([b - a for a, b in zip(answer, built)])}')
            print(f'  built to paint: {summary([p - b for b, p in zip(built, paint)])}')
        print(f'  floor (a box that only waits for the frame, typed in between): {summary(floor_paint)}')
        if paint and floor_paint:
            print(f'  ratio of medians, reading to floor: '
                  f'{statistics.median(paint) / statistics.median(floor_paint):.1f}')


if __name__ == '__main__':
    main()
