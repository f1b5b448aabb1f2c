"""Starts zelk-serve on a copy of the tests' dictionary, with hostile lines
added, and drives Debian's Chromium headless through chromedriver."""

import os
import unittest
import shutil
import subprocess
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.support.ui import WebDriverWait
from selenium.webdriver.chrome.service import Service

# Lines whose text is markup: the page must show it as characters.
HOSTILE_LINES = [
    '<hostile> [はっく] /(n) <img src=x onerror="document.title=\'pwned\'"> hostile markup/(P)/',
    'ハック [はっく] /(n) hostile <b>bold and <script>document.title="pwned"<\\script>/',
]


class Server:
    """zelk-serve on words.txt (lines of EDICT, in UTF-8 here) plus
    HOSTILE_LINES, in EUC-JP in a temporary folder, on a free port of 127.0.0.1."""

    def __init__(self, extra_args=(), dictionary=None):
        binary = os.environ['ZELK_BINARY_DIR']
        self.dir = tempfile.mkdtemp(prefix='zelk-browser-')
        if dictionary:
            self.start(binary, dictionary, extra_args)
            return
        words = os.path.join(self.dir, 'words')
        here = os.path.dirname(os.path.abspath(__file__))
        with open(os.path.join(here, 'words.txt'), encoding='utf-8') as f:
            lines = f.read().splitlines()
        with open(words, 'wb') as f:
            for line in lines + HOSTILE_LINES:
                f.write(line.encode('euc_jp') + b'\n')
        subprocess.run([os.path.join(binary, 'zelk-mkindex'), words],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.start(binary, words, extra_args)

    def start(self, binary, words, extra_args):
        self.errors = open(os.path.join(self.dir, 'server.err'), 'w+')
        self.process = subprocess.Popen(
            [os.path.join(binary, 'zelk-serve'), '-d', words, '--port', '0', *extra_args],
            stdout=subprocess.PIPE, stderr=self.errors, text=True)
        self.url = self.process.stdout.readline().strip()
        if not self.url.startswith('http://127.0.0.1:'):
            raise RuntimeError('zelk-serve did not start: ' + self.url + self.stderr())

    def stderr(self):
        self.errors.flush()
        self.errors.seek(0)
        return self.errors.read()

    def close(self):
        """SIGTERM; returns the exit status, and prints what the server said
        on standard error when that is not 0."""
        if self.process.poll() is None:
            self.process.terminate()
        status = self.process.wait(timeout=30)
        if status != 0:
            print('zelk-serve said:\n' + self.stderr(), file=sys.stderr)
        self.errors.close()
        shutil.rmtree(self.dir, ignore_errors=True)
        return status


def chromium(width=1280, height=900):
    """Headless Chromium; as root it needs --no-sandbox, and a profile of its own."""
    profile = tempfile.mkdtemp(prefix='zelk-chromium-')
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which('chromium') or '/usr/bin/chromium'
    args = ['--headless=new', '--disable-gpu', '--disable-dev-shm-usage', '--no-first-run',
            '--disable-extensions', '--disable-background-networking', '--disable-component-update',
            '--disable-sync', '--lang=en-US', '--user-data-dir=' + profile,
            f'--window-size={width},{height}']
    # Chromium will not start as root inside its own sandbox; an ordinary
    # user keeps it.
    if hasattr(os, 'geteuid') and os.geteuid() == 0:
        args.append('--no-sandbox')
    for arg in args:
        options.add_argument(arg)
    service = Service(shutil.which('chromedriver') or '/usr/bin/chromedriver')
    driver = webdriver.Chrome(service=service, options=options)
    driver.zelk_profile = profile
    return driver


def quit_chromium(driver):
    profile = getattr(driver, 'zelk_profile', None)
    driver.quit()
    if profile:
        shutil.rmtree(profile, ignore_errors=True)


class PageSession(unittest.TestCase):
    """One zelk-serve and one headless Chromium for a test class; a class
    sets make_server to serve another dictionary."""

    @classmethod
    def make_server(cls):
        return Server()

    @classmethod
    def setUpClass(cls):
        cls.server = cls.make_server()
        cls.driver = chromium()
        cls.wait = WebDriverWait(cls.driver, 10)

    @classmethod
    def tearDownClass(cls):
        quit_chromium(cls.driver)
        status = cls.server.close()
        assert status == 0, f'zelk-serve ended with {status} on SIGTERM'
