#!/usr/bin/env python3
"""Scores the text reader (zelk-find --text --tsv) and a greedy longest match
against MeCab on tables of sentences; see bench/text_reader_bench.sh.

    bench/text_score.py ZELK_FIND EDICT NAME=FILE...
"""
import collections, subprocess, sys

find, edict = sys.argv[1], sys.argv[2]
tables = [a.split("=", 1) for a in sys.argv[3:]]
# TEXT_SCORE_SHOW=1: the failures of the dev parts on standard error.
SHOW = False
import os

def hira(s):
    return "".join(chr(ord(c) - 0x60) if "\u30a1" <= c <= "\u30f6" else c for c in s)

def has_japanese(s):
    return any("\u3040" <= c <= "\u30ff" or "\u4e00" <= c <= "\u9fff" or c == "\u3005" for c in s)

# EDICT: the forms (headwords and readings) of each headword, and every key.
forms = collections.defaultdict(set)
keys = {}
with open(edict, encoding="euc_jp", errors="replace") as f:
    for line in f:
        head = line.split(" /", 1)[0]
        hw, _, rd = head.partition(" [")
        rd = rd.rstrip("]")
        parts = [p.split("(")[0] for p in hw.split(";")] + [p.split("(")[0] for p in rd.split(";") if p]
        for h in hw.split(";"):
            h = h.split("(")[0]
            forms[h].update(hira(p) for p in parts)
        for p in parts:
            keys.setdefault(hira(p), set()).update(hira(q) for q in parts)

def mecab(lines):
    out = subprocess.run(["mecab"], input="\n".join(lines) + "\n", capture_output=True,
                         text=True, check=True).stdout
    result, tokens = [], []
    for row in out.split("\n"):
        if row == "EOS":
            result.append(tokens)
            tokens = []
        elif "\t" in row:
            surface, feat = row.split("\t", 1)
            tokens.append((surface, feat.split(",")))
    # Offsets in code points. MeCab joins a run of signs into one token
    # ("）。", "${"); they are no words, so each sign counts as a token of its own.
    spans = []
    for line, toks in zip(lines, result):
        at, placed = 0, []
        for surface, feat in toks:
            i = line.find(surface, at)
            if i < 0:
                continue
            if feat[0] == "記号" or not any(c.isalnum() for c in surface):
                placed.extend((i + k, i + k + 1, ch, feat) for k, ch in enumerate(surface))
            else:
                placed.append((i, i + len(surface), surface, feat))
            at = i + len(surface)
        spans.append(placed)
    return spans

def content(tok):
    s, e, surface, feat = tok
    pos, sub = feat[0], feat[1]
    if not has_japanese(surface):
        return False
    if pos == "名詞":
        return sub not in ("数", "非自立", "接尾", "特殊")
    if pos in ("動詞", "形容詞"):
        return sub == "自立"
    return pos == "副詞"

def zelk(lines):
    out = subprocess.run([find, "-d", edict, "--text", "--tsv"], input="\n".join(lines) + "\n",
                         capture_output=True, text=True).stdout
    words = [[] for _ in lines]
    for row in out.split("\n"):
        f = row.split("\t")
        if len(f) < 8:
            continue
        n, s, length = int(f[0]) - 1, int(f[1]), int(f[2])
        words[n].append((s, s + length, f[4], forms.get(f[4], {hira(f[4])}) if f[4] else set()))
    return words

def greedy(lines):
    result = []
    for line in lines:
        words, i = [], 0
        while i < len(line):
            best = None
            for j in range(min(len(line), i + 16), i, -1):
                k = hira(line[i:j])
                if k in keys:
                    best = (i, j, line[i:j], keys[k])
                    break
            if best is None:
                best = (i, i + 1, "", set())
            if not line[i].isspace():
                words.append(best)
            i = best[1]
        result.append(words)
    return result

def is_inflection(toks, w, t):
    """Whether w is t with only its inflection (auxiliaries, endings) after it."""
    if w[0] != t[0]:
        return False
    rest = [u for u in toks if t[1] <= u[0] and u[1] <= w[1]]
    return all(u[3][0] == "助動詞" or (u[3][0] in ("動詞", "形容詞") and u[3][1] in ("非自立", "接尾")) or
               (u[3][0] == "助詞" and u[3][1] == "接続助詞" and u[2] in ("て", "で"))
               for u in rest)

def score(tokens, words):
    """(right, content, cutting words, words, sentences right, failures by kind)"""
    right = total = cutting = count = whole = 0
    kinds = collections.Counter()
    for toks, ws in zip(tokens, words):
        inner = set()
        for s, e, _, _ in toks:
            inner.update(range(s + 1, e))
        cuts = [w for w in ws if w[0] in inner or w[1] in inner]
        if SHOW and cuts:
            line_words = "|".join(f"{w[2] or '?'}@{w[0]}-{w[1]}" for w in cuts)
            print(f"      CUT {line_words} :: {' '.join(t[2] for t in toks)}", file=sys.stderr)
        cutting += len(cuts)
        count += len(ws)
        ok_all = not cuts
        for t in toks:
            if not content(t):
                continue
            total += 1
            s, e, surface, feat = t
            base = feat[6] if len(feat) > 6 and feat[6] != "*" else surface
            cover = [w for w in ws if w[0] <= s and e <= w[1]]
            if not cover:
                kinds["split inside a word"] += 1
                ok_all = False
                continue
            w = cover[0]
            if w[0] in inner or w[1] in inner:
                kinds["cut by a word across a boundary"] += 1
                ok_all = False
                continue
            if not w[2]:
                kinds["no entry"] += 1
                ok_all = False
                continue
            # A word longer than the token is a compound that EDICT has.
            if hira(base) in w[3] or (w[0], w[1]) != (s, e) and not is_inflection(toks, w, t):
                right += 1
            else:
                kinds["other headword"] += 1
                ok_all = False
                if SHOW:
                    print(f"      {surface} ({base}): {w[2]}", file=sys.stderr)
        whole += ok_all
    return right, total, cutting, count, whole, kinds

for name, path in tables:
    lines = [l.rstrip("\n") for l in open(path, encoding="utf-8") if l.strip()]
    tokens, ours, base = mecab(lines), zelk(lines), greedy(lines)
    for part, pick in (("dev", 0), ("held-out", 1)):
        idx = [i for i in range(len(lines)) if i % 2 == pick]
        for who, ws in (("zelk", ours), ("greedy", base)):
            SHOW = os.environ.get("TEXT_SCORE_SHOW") == "1" and who == "zelk" and part == "dev"
            r, t, c, n, w, kinds = score([tokens[i] for i in idx], [ws[i] for i in idx])
            print(f"{name} {part} ({len(idx)} lines) {who}: content words right {100 * r / max(t, 1):.1f}% "
                  f"({r}/{t}), words cutting a token {100 * c / max(n, 1):.1f}% ({c}/{n}), "
                  f"sentences right {100 * w / max(len(idx), 1):.1f}% ({w}/{len(idx)})")
            if who == "zelk" and kinds:
                print("    failures: " + ", ".join(f"{k} {v}" for k, v in kinds.most_common()))
