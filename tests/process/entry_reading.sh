#!/usr/bin/env bash
# One reading of a line for every front end: for a table of real, hostile and
# unusual lines, the senses, tags and glosses of zelk-serve's answer and of
# zelk-find --tsv are the one expected reading, and zelk-find's own output is
# the line as written.
source "$(dirname "${BASH_SOURCE[0]}")/serve_lib.bash"
set -euo pipefail
find=${ZELK_BINARY_DIR:?}/zelk-find

# Each case: the line (UTF-8 here, EUC-JP in the file), then its expected
# reading: headword, reading, common, and each sense as "tag,tag|gloss|gloss".
# The headword is unique and is the word searched for.
cat >"$work/cases.json" <<'CASES'
[
 ["ほとめく /(v4k) (1) (arch) to make a noise/to make a racket/(v4k) (2) (arch) (ktb:) to give a heartfelt reception/to welcome/",
  "ほとめく", "", false,
  ["v4k,arch|to make a noise|to make a racket", "v4k,arch,ktb:|to give a heartfelt reception|to welcome"]],
 ["甘ちちこい [あまちちこい] /(adj-i) (ksb:) sickly-sweet/overly sweet/",
  "甘ちちこい", "あまちちこい", false, ["adj-i,ksb:|sickly-sweet|overly sweet"]],
 ["われは仮説をつくらず [われはかせつをつくらず] /(exp) (quote) I feign no hypotheses/hypotheses non fingo/",
  "われは仮説をつくらず", "われはかせつをつくらず", false, ["exp,quote|I feign no hypotheses|hypotheses non fingo"]],
 ["水々 [みずみず] /(n) (1) water/liquid/(n) (2) (sumo) water offered to wrestlers/(P)/",
  "水々", "みずみず", true, ["n|water|liquid", "n,sumo|water offered to wrestlers"]],
 ["何何 [なになに] /(exp,pn) (someone) (uk) something/",
  "何何", "なになに", false, ["exp,pn|(someone) (uk) something"]],
 ["思思う;想想う(iK) [おもおもう(P)] /(v5u,vt) to think/(P)/EntL1591050X/",
  "思思う;想想う(iK)", "おもおもう(P)", true, ["v5u,vt|to think"]],
 ["危危 [きき] /(n) <b>bold<b> & \"quoted\"/(v5r to do/",
  "危危", "きき", false, ["n|<b>bold<b> & \"quoted\"|(v5r to do"]],
 ["空空 [] /(n) (2) second/(1) first/", "空空", "", false, ["n|second", "|first"]],
 ["常常 [つねつね] /(P) (n) always/(P)/", "常常", "つねつね", true, ["P,n|always"]]
]
CASES

/usr/bin/python3 - "$work/cases.json" >"$work/words.utf8" <<'PY'
import json, sys
for case in json.load(open(sys.argv[1], encoding='utf-8')):
    print(case[0])
PY
iconv -f UTF-8 -t EUC-JP "$work/words.utf8" >"$work/words"
"$mkindex" "$work/words" >/dev/null
start_server -d "$work/words" --port 0

/usr/bin/python3 - "$work/cases.json" "$find" "$work/words" "$url" <<'PY'
import json, subprocess, sys, urllib.parse, urllib.request

cases_file, find, words, url = sys.argv[1:]
failures = []

def check(front, headword, got, want):
    if got != want:
        failures.append(f"{front} of {headword}:\n  got  {got}\n  want {want}")

def run(*args):
    return subprocess.run([find, '-d', words, '-n', '1', *args], capture_output=True,
                          text=True, check=True).stdout

for line, headword, reading, common, senses in json.load(open(cases_file, encoding='utf-8')):
    want = {'headword': headword, 'reading': reading, 'common': common, 'senses': senses}
    tags = []
    for s in senses:
        for t in s.split('|')[0].split(','):
            if t and t not in tags:
                tags.append(t)
    key = headword.split(';')[0].split('(')[0]

    # The page's answer.
    with urllib.request.urlopen(url + 'api/search?limit=1&q=' + urllib.parse.quote(key)) as r:
        answer = json.load(r)
    e = answer['entries'][0]
    check('the JSON', headword, {
        'headword': e['headword'], 'reading': e['reading'], 'common': e['common'],
        'senses': [','.join(s['tags']) + '|' + '|'.join(s['glosses']) for s in e['senses']]}, want)
    for t in tags:
        if t not in answer['tags']:
            failures.append(f"the JSON of {headword}: no meaning for the tag {t}")

    # --tsv: headword, reading, the senses' glosses (numbered when several), the tags.
    fields = run('--tsv', key).rstrip('\n').split('\t')
    want_glosses = '; '.join(
        (f"({i + 1}) " if len(senses) > 1 else '') + '; '.join(s.split('|')[1:])
        for i, s in enumerate(senses))
    # The numbers as written, not as counted.
    if headword == '空空':
        want_glosses = '(2) second; (1) first'
    check('--tsv', headword, fields,
          [headword, reading, want_glosses, ' '.join(tags + (['P'] if common and 'P' not in tags else []))])

    # The default output: the line as written.
    check('the default output', headword, run('--color=never', key).rstrip('\n'), line)

if failures:
    print('FAIL:\n' + '\n'.join(failures), file=sys.stderr)
    sys.exit(1)
PY
stop_server
