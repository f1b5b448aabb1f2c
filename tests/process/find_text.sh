#!/usr/bin/env bash
# zelk-find --text on a small dictionary: the words of each line, their TSV
# columns and offsets, furigana, the statuses, a Japanese query with no
# match read as text, and hostile input.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
bin=${ZELK_BINARY_DIR:?}/zelk-find
iconv -f UTF-8 -t EUC-JP >"$work/words" <<'WORDS'
猫 [ねこ] /(n) cat/(P)/
魚 [さかな] /(n) fish/(P)/
が /(prt) subject marker/(P)/
を /(prt) object marker/(P)/
食べる [たべる] /(v1,vt) (1) to eat/(2) to live on/(P)/
通 [つう] /(ctr) counter for letters/
WORDS
find_text() { "$bin" -d "$work/words" --build "$@"; }

# TSV: one row a word, offsets in code points of each line; an emoji is one.
printf '猫が魚を食べた。\n😀猫が3通\n' >"$work/in"
capture find_text --text --tsv <"$work/in"
expect 0 "two lines from standard input"
tab=$'\t'
cat >"$work/want" <<ROWS
1${tab}0${tab}1${tab}猫${tab}猫${tab}ねこ${tab}${tab}cat
1${tab}1${tab}1${tab}が${tab}が${tab}が${tab}${tab}subject marker
1${tab}2${tab}1${tab}魚${tab}魚${tab}さかな${tab}${tab}fish
1${tab}3${tab}1${tab}を${tab}を${tab}を${tab}${tab}object marker
1${tab}4${tab}3${tab}食べた${tab}食べる${tab}たべた${tab}past${tab}to eat; to live on
1${tab}7${tab}1${tab}。${tab}${tab}${tab}${tab}
2${tab}0${tab}1${tab}😀${tab}${tab}${tab}${tab}
2${tab}1${tab}1${tab}猫${tab}猫${tab}ねこ${tab}${tab}cat
2${tab}2${tab}1${tab}が${tab}が${tab}が${tab}${tab}subject marker
2${tab}3${tab}2${tab}3通${tab}通${tab}さんつう${tab}${tab}counter for letters
ROWS
diff "$work/want" "$work/out" >&2 || fail "the TSV rows differ"
# The same lines as arguments.
capture find_text --text --tsv 猫が魚を食べた。 😀猫が3通
expect 0 "two lines as arguments"
diff "$work/want" "$work/out" >&2 || fail "the TSV rows of arguments differ"

# Furigana over kanji only, okurigana outside the brackets.
capture find_text --furigana 猫が魚を食べた。
expect 0 "furigana"
[ "$(cat "$work/out")" = "猫[ねこ]が魚[さかな]を食[た]べた。" ] || fail "furigana: $(cat "$work/out")"

# Nothing found: status 1; a line that is not UTF-8: status 2 naming it.
capture find_text --text zork ゾルカバン
expect 1 "no known word"
printf '猫\n\xff\xfe\n' >"$work/bad"
capture find_text --text --tsv <"$work/bad"
expect 2 "invalid UTF-8"
grep -q "^zelk-find: line 2: .*not valid UTF-8" "$work/err" || fail "no clear message: $(cat "$work/err")"

# Without --text: a sentence with no match of its own is read as text after
# a note, and trailing punctuation never hides a word.
capture find_text 猫が魚を食べた
expect 0 "a sentence as a query"
grep -q "reading it as text" "$work/err" || fail "no note: $(cat "$work/err")"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "the note is not one line"
for head in 猫 が 魚 を 食べる; do
  grep -q "^  $head " "$work/out" || fail "the sentence's word $head is not shown"
done
capture find_text 食べた。
expect 0 "a word with a full stop"
grep -q "^  食べる " "$work/out" || fail "食べた。 does not find 食べる"
grep -qx "食べた (たべた) ← 食べる (past)" "$work/out" ||
  fail "the word's chain is not the one line every front end shows: $(head -n 1 "$work/out")"

# Hostile input: a 1 MB line, NUL bytes, 10,000 × る, each in bounded time.
/usr/bin/python3 -c "import sys; sys.stdout.write('猫が魚を食べた。' * 45000 + '\n')" >"$work/big"
/usr/bin/python3 -c "import sys; sys.stdout.buffer.write(b'\xe7\x8c\xab\x00\xe9\xad\x9a\x00\x00\n')" >"$work/nul"
/usr/bin/python3 -c "import sys; sys.stdout.write('る' * 10000 + '\n')" >"$work/ru"
for f in big nul ru; do
  capture timeout 60 "$bin" -d "$work/words" --build --text --tsv <"$work/$f"
  [ "$status" -eq 0 ] || [ "$status" -eq 1 ] || fail "$f: status $status; $(head -c 300 "$work/err")"
done
[ "$(grep -c . "$work/out")" -ge 1 ] || fail "10,000 × る gives no span"
echo ok
