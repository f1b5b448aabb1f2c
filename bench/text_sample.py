#!/usr/bin/env python3
"""Makes the text reader benchmark's sample of documentation sentences from
the Japanese manual pages Debian ships (package manpages-ja, installed by
the benchmark): every page under /usr/share/man/ja/man1, in name order, with
the roff requests and escapes removed, cut into sentences at 。. A sentence is
kept when it is 8 to 80 characters long, mostly Japanese, holds no roff left
over, and was not seen before. The sample is written where the benchmark
asks, never into the source tree: the sentences are the manual's, under its
licence, and only their judgement by MeCab is what the benchmark reports.

    bench/text_sample.py OUT COUNT
"""
import glob, gzip, re, sys

out, count = sys.argv[1], int(sys.argv[2])
ESCAPE = re.compile(r"\\(f[BIRP1-4]|f\(..|f\[[^]]*\]|s[-+]?\d|\(..|\[[^]]*\]|[-&e|^ 0c%])")

def japanese(ch):
    return "\u3040" <= ch <= "\u30ff" or "\u4e00" <= ch <= "\u9fff" or ch == "\u3005"

seen, sentences = set(), []
for page in sorted(glob.glob("/usr/share/man/ja/man1/*.gz")):
    try:
        text = gzip.open(page).read().decode("utf-8")
    except (OSError, UnicodeDecodeError):
        continue
    body = []
    for line in text.splitlines():
        if line.startswith((".", "'")):
            body.append("\n")
            continue
        body.append(ESCAPE.sub("", line))
    for part in "".join(body).split("\n"):
        for s in part.split("。"):
            s = s.strip()
            if not 8 <= len(s) <= 80 or "\\" in s or s in seen:
                continue
            if sum(map(japanese, s)) < 0.6 * len(s):
                continue
            seen.add(s)
            sentences.append(s + "。")
# An even spread over all pages.
step = max(1, len(sentences) // count)
with open(out, "w") as f:
    for s in sentences[::step][:count]:
        f.write(s + "\n")
