"""Writes a picture of the page: screenshot.py OUT.png [WORD [WIDTH [DICTIONARY]]].
Without DICTIONARY, the browser tests' own; the README's picture is taken
on the whole EDICT (DICTIONARY with its index beside it)."""

import os
import subprocess
import sys

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import serve_fixture  # noqa: E402


def main():
    out = sys.argv[1]
    word = sys.argv[2] if len(sys.argv) > 2 else 'taberu'
    width = int(sys.argv[3]) if len(sys.argv) > 3 else 1100
    if len(sys.argv) > 4:
        server = serve_fixture.Server(dictionary=sys.argv[4])
    else:
        server = serve_fixture.Server()
    driver = serve_fixture.chromium(width, 900)
    try:
        driver.get(server.url)
        box = driver.find_element(By.ID, 'q')
        box.send_keys(word)
        WebDriverWait(driver, 10).until(
            lambda d: d.find_elements(By.CSS_SELECTOR, '#results > .entry'))
        kanji = driver.find_elements(By.CSS_SELECTOR, '#results > .entry .kanji')
        if kanji:
            kanji[0].click()
            WebDriverWait(driver, 10).until(
                lambda d: d.find_elements(By.CSS_SELECTOR, '.kanji-info'))
        box.click()
        driver.execute_script('document.activeElement.blur()')
        driver.save_screenshot(out)
    finally:
        serve_fixture.quit_chromium(driver)
        server.close()


if __name__ == '__main__':
    main()
