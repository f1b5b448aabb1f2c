#!/usr/bin/env python3
"""Makes the deinflection benchmark's sample of inflected words from the
Japanese text Debian ships, judged by MeCab (packages mecab and
mecab-ipadic-utf8; only this script needs them, the benchmark reads the TSV).

    bench/deinflect_sample.py > bench/deinflect_sample.tsv

Text: every message catalogue under /usr/share/locale/ja/LC_MESSAGES (through
msgunfmt, the translations only) and every Japanese manual page under
/usr/share/man/ja (the roff requests and escapes removed). Each line of the
output is one distinct inflected word:

    FORM <tab> DICTIONARY FORM <tab> CLASS <tab> KIND <tab> TIMES <tab> EDICT

FORM is a verb or adjective with the inflections and auxiliaries that follow
it as MeCab splits them (書かれていませんでした, 高くない), a noun that takes
する with the form of する after it (設定します), or a na-adjective with its
copula (必要ならば). CLASS is the EDICT tag of the dictionary form the
analyser gives; KIND is verb, adj-i, suru (a noun + する) or adj-na; TIMES is
how often the form occurs in the text; EDICT is "yes" when EDICT has a line
of the dictionary form with a tag of its class (so that a lookup can find
it at all), else "no". A form whose dictionary form is the
form itself (書く) is no inflection and is left out; so are a stem the
analyser cut off alone (書か), a part of a compound verb (あり of あり得る),
classical adjective forms (なし, なき) and words holding punctuation. The
analyser lists potentials as ichidan verbs of their own (書ける); where EDICT
has no such verb, the godan verb (書く) is the dictionary form. Likewise a
godan verb in す that EDICT lists only as a one-kanji する verb (有す: 有する).
"""
import collections
import glob
import gzip
import re
import subprocess
import sys

CATALOGUES = "/usr/share/locale/ja/LC_MESSAGES/*.mo"
MANUALS = "/usr/share/man/ja/man*/*"

# MeCab (IPAdic) conjugation type -> EDICT tag.
VERB_TYPES = [
    ("一段", "v1"),
    ("五段・カ行イ音便", "v5k"),
    ("五段・カ行促音便", "v5k-s"),
    ("五段・ガ行", "v5g"),
    ("五段・サ行", "v5s"),
    ("五段・タ行", "v5t"),
    ("五段・ナ行", "v5n"),
    ("五段・バ行", "v5b"),
    ("五段・マ行", "v5m"),
    ("五段・ラ行特殊", "v5aru"),
    ("五段・ラ行アル", "v5r-i"),
    ("五段・ラ行", "v5r"),
    ("五段・ワ行ウ音便", "v5u-s"),
    ("五段・ワ行促音便", "v5u"),
    ("サ変・スル", "vs-i"),
    ("サ変・−スル", "vs-s"),
    ("サ変・−ズル", "vz"),
    ("カ変", "vk"),
]

# Conjunctive particles that are part of an inflection (書いて, 書けば, ...).
INFLECTING_PARTICLES = {"て", "で", "ば", "ちゃ", "じゃ", "たり", "だり", "ながら", "つつ"}
# Auxiliaries (by MeCab's base form) that inflect the word before them; the
# others (らしい, classical り, つ) end the form.
AUXILIARIES = {"ます", "た", "ない", "無い", "ん", "ぬ", "です", "う", "たい", "まい", "べし"}
# Dependent verbs and adjectives that make a form of the verb before them
# (書いている, 書いてしまう, 書きすぎる, 書いてほしい); others, such as なる in
# しなければならない or 得る in あり得る, end the form before them.
DEPENDENT_VERBS = {"いる", "ある", "おる", "おく", "しまう", "ちゃう", "じゃう", "ちまう", "てる",
                   "とく", "とる", "くる", "来る", "いく", "行く", "ゆく", "く", "みる", "くれる",
                   "あげる", "もらう", "いただく", "頂く", "くださる", "下さる", "すぎる", "過ぎる"}
DEPENDENT_ADJECTIVES = {"ない", "ほしい", "欲しい", "やすい", "にくい", "づらい"}


# Forms MeCab gives to a stem that never stands alone (書か, 叩い, 書け(ば)):
# a form cut there by the analyser's split is no word of the text.
STEMS_ONLY = {"未然形", "未然ウ接続", "未然レル接続", "仮定形", "仮定縮約１", "連用タ接続", "ガル接続"}
# The classical adjective forms (なし, なき) are left out: the sample is of
# the inflections of the modern language.
CLASSICAL = {"文語基本形", "体言接続"}
# A word of the text: kana, kanji and letters only (the analyser takes
# punctuation for nouns).
WORD = re.compile(r"^[\u3041-\u30ff\u4e00-\u9fffA-Za-z\uff21-\uff3a\uff41-\uff5a]+$")

EDICT = "/usr/share/edict/edict"
# e row -> u row, to find the godan verb of a potential the analyser lists as
# an ichidan verb of its own (書ける: 書く).
E_TO_U = dict(zip("えけげせてねべめれ", "うくぐすつぬぶむる"))


def edict_tags():
    """EDICT's words (headwords and readings) and the tags of their lines."""
    tags = collections.defaultdict(set)
    with open(EDICT, "rb") as f:
        for raw in f:
            line = raw.decode("euc-jp", errors="replace")
            head, _, rest = line.partition(" ")
            words = [head]
            if rest.startswith("["):
                words.append(rest[1:rest.find("]")])
            line_tags = set()
            for group in re.findall(r"\(([^)]*)\)", rest):
                line_tags.update(group.split(","))
            for w in words:
                tags[w] |= line_tags
    return tags


def fits(line_tags, tag):
    """Whether EDICT tags fit the class the analyser gave: the same tag, any
    verb tag of the same group (v5r for v5r-i), adj-ix for adj-i."""
    for t in line_tags:
        if t == tag or (tag == "adj-i" and t in ("adj-ix", "adj")):
            return True
        if tag.startswith("v5") and t.startswith("v5") or tag.startswith("vs") and t.startswith("vs"):
            return True
        if tag in ("v1", "vz") and t in ("v1", "vz", "v1-s"):
            return True
    return False


def potential_source(form, tags):
    """The godan verb whose potential form is the ichidan verb form, when
    EDICT has no ichidan verb form but has that godan verb; else None."""
    if form in tags or len(form) < 3 or form[-1] != "る" or form[-2] not in E_TO_U:
        return None
    godan = form[:-2] + E_TO_U[form[-2]]
    for tag in tags.get(godan, ()):
        if tag.startswith("v5"):
            return godan, tag
    return None


def verb_class(conjugation):
    for prefix, tag in VERB_TYPES:
        if conjugation.startswith(prefix):
            return tag
    return None


def catalogue_text():
    for path in sorted(glob.glob(CATALOGUES)):
        po = subprocess.run(["msgunfmt", path], capture_output=True, text=True,
                            errors="replace").stdout
        msgstr = False
        for line in po.splitlines():
            if line.startswith("msgstr"):
                msgstr = True
                line = line.split(" ", 1)[1] if " " in line else ""
            elif line.startswith("msgid") or line.startswith("#"):
                msgstr = False
                continue
            if msgstr and line.startswith('"'):
                yield from line.strip('"').replace("\\n", "\n").splitlines()


ROFF_ESCAPE = re.compile(r"\\(f[BIRP1-4]|f\(..|f\[[^]]*\]|s[-+]?\d|\(..|\[[^]]*\]|\*.|[-&e|^ 0c])")


def manual_text():
    """The running text of each manual page, a paragraph a line: the source
    breaks Japanese sentences across lines, and a request ends a paragraph."""
    for path in sorted(glob.glob(MANUALS)):
        opener = gzip.open if path.endswith(".gz") else open
        try:
            with opener(path, "rt", encoding="utf-8", errors="replace") as f:
                lines = f.read().splitlines()
        except OSError:
            continue
        paragraph = ""
        for line in lines:
            if line.startswith(".") or line.startswith("'") or not line.strip():
                # A request: keep the text of the font macros (.B word, .I word).
                m = re.match(r"\.(B|I|BI|IB|BR|RB|IR|RI)\s+(.*)", line)
                if m:
                    paragraph += ROFF_ESCAPE.sub("", m.group(2).replace('"', ""))
                    continue
                if paragraph:
                    yield paragraph
                paragraph = ""
                continue
            text = ROFF_ESCAPE.sub("", line).strip()
            if paragraph and text and (ord(paragraph[-1]) < 0x80 or ord(text[0]) < 0x80):
                paragraph += " "
            paragraph += text
        if paragraph:
            yield paragraph


def tokens(lines):
    """MeCab's analysis of each line: a list of (surface, features) per line."""
    text = "\n".join(l for l in lines if re.search(r"[\u3040-\u30ff\u4e00-\u9fff]", l)) + "\n"
    out = subprocess.run(["mecab"], input=text, capture_output=True, text=True).stdout
    sentence = []
    for row in out.splitlines():
        if row == "EOS":
            yield sentence
            sentence = []
            continue
        surface, _, features = row.partition("\t")
        sentence.append((surface, features.split(",")))
    if sentence:
        yield sentence


def follows(tok, prev, kind):
    """Whether tok continues the inflection that ends with prev."""
    surface, f = tok
    pos, sub = f[0], f[1]
    base = f[6] if len(f) > 6 else "*"
    if pos == "助動詞":
        if kind == "adj-na":
            return base in AUXILIARIES or base in ("だ", "ある")
        if base in ("です",):
            return not (prev[1][0] == "動詞" and len(prev[1]) > 5 and prev[1][5] == "基本形")
        return base in AUXILIARIES
    if pos == "動詞" and sub == "接尾":
        return True  # れる, られる, せる, させる, がる
    if pos == "動詞" and sub == "非自立":
        return base in DEPENDENT_VERBS
    if pos == "形容詞" and sub == "非自立":
        return base in DEPENDENT_ADJECTIVES
    if pos == "助詞" and sub == "接続助詞" and surface in INFLECTING_PARTICLES:
        return True
    if pos == "名詞" and sub == "接尾" and f[2] == "助動詞語幹" and surface == "そう":
        return True  # 降りそう, 高そう
    return False


def units(sentence, tags):
    i = 0
    n = len(sentence)
    while i < n:
        surface, f = sentence[i]
        pos, sub = f[0], f[1]
        head = None
        if pos == "名詞" and sub == "サ変接続" and i + 1 < n:
            s2, f2 = sentence[i + 1]
            if f2[0] == "動詞" and len(f2) > 6 and f2[6] == "する":
                head = (surface, "vs", "suru", i + 1)
        elif pos == "名詞" and sub == "形容動詞語幹" and i + 1 < n:
            s2, f2 = sentence[i + 1]
            if (f2[0] == "助動詞" and len(f2) > 6 and f2[6] in ("だ", "です")) or \
               (f2[0] == "助詞" and f2[1] == "副詞化" and s2 == "に"):
                head = (surface, "adj-na", "adj-na", i + 1)
        elif pos == "動詞" and sub == "自立" and len(f) > 6:
            tag = verb_class(f[4])
            if tag:
                head = (f[6], tag, "verb", i)
        elif pos == "形容詞" and sub == "自立" and len(f) > 6 and f[4].startswith("形容詞"):
            head = (f[6], "adj-i", "adj-i", i)
        if head is None:
            i += 1
            continue
        form, tag, kind, last = head
        j = last + 1
        while j < n and follows(sentence[j], sentence[j - 1], kind):
            j += 1
        # A trailing conjunctive particle after a continuative (書き, ながら) is fine;
        # the form is everything from the head to the last token taken.
        word = "".join(s for s, _ in sentence[i:j])
        end = sentence[j - 1][1]
        stem_only = len(end) > 5 and (end[5] in STEMS_ONLY or
                                      (end[0] == "形容詞" and end[5] in CLASSICAL))
        # Cut before a dependent verb or adjective of a compound (あり得る,
        # 書き続ける): part of another word, not a form of its own.
        compound = j < n and sentence[j][1][0] in ("動詞", "形容詞") and sentence[j][1][1] == "非自立"
        if tag == "v1" and kind == "verb":
            source = potential_source(form, tags)
            if source:
                form, tag = source
        # The analyser's godan 有す, 接す is EDICT's one-kanji 有する, 接する.
        if tag == "v5s" and form not in tags and "vs-s" in tags.get(form[:-1] + "する", ()):
            form, tag = form[:-1] + "する", "vs-s"
        if (word != form and not stem_only and not compound and len(word) > 1
                and WORD.match(word)):
            yield word, form, tag, kind
        i = j


def main():
    counts = collections.Counter()
    tags = edict_tags()
    lines = list(catalogue_text()) + list(manual_text())
    for sentence in tokens(lines):
        for unit in units(sentence, tags):
            counts[unit] += 1
    for (word, form, tag, kind), times in sorted(counts.items(), key=lambda kv: (kv[0][3], kv[0][0])):
        listed = "yes" if fits(tags.get(form, ()), tag) else "no"
        print(f"{word}\t{form}\t{tag}\t{kind}\t{times}\t{listed}")


if __name__ == "__main__":
    main()
