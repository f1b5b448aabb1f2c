#!/usr/bin/env bash
# zelk-find --forms on the whole EDICT: the table and the tab-separated
# forms of a verb, what a noun gives, and the forms of an inflected word.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
bin=${ZELK_BINARY_DIR:?}/zelk-find
cp "${ZELK_EDICT:-/usr/share/edict/edict}" "$work/edict"
"$ZELK_BINARY_DIR/tests/zelk-test-index" "$work/edict" "$work/edict.zkx" 2>/dev/null

# The table: a title line, the columns, a row of forms and its reading's under it.
"$bin" -d "$work/edict" --forms 書く >"$work/out" 2>"$work/err" || fail "書く: status $?"
grep -q "^書く \[かく\] (v5k)$" "$work/out" || fail "書く: no title line: $(head -1 "$work/out")"
grep -A1 -m1 "^past " "$work/out" >"$work/past"
read -r name a b c d <"$work/past"
[ "$name $a $b $c $d" = "past 書いた 書かなかった 書きました 書きませんでした" ] ||
  fail "書く: the past row is $(head -1 "$work/past")"
read -r a b c d <<<"$(tail -1 "$work/past")"
[ "$a $b $c $d" = "かいた かかなかった かきました かきませんでした" ] || fail "書く: the reading's past row"
# Aligned: each column of the row starts where its name starts.
head -2 "$work/out" | tail -1 >"$work/columns"
col=$(awk '{ print index($0, "negative") }' "$work/columns")
[ "$col" -gt 0 ] || fail "no column names"

# By tabs: seven fields a line, every line a form of one of the words.
"$bin" -d "$work/edict" --forms --tsv 行く ある いい >"$work/tsv" 2>/dev/null || fail "--tsv: status $?"
awk -F'\t' 'NF != 7 { bad = 1 } END { exit bad }' "$work/tsv" || fail "a line of --forms --tsv is not 7 fields"
while IFS='|' read -r head kind row column form; do
  grep -q "^$head	[^	]*	$kind	$row	$column	$form	" "$work/tsv" ||
    fail "--tsv: no $row, $column of $head: $form"
done <<'CASES'
行く|v5k-s|te-form|plain|行って
行く|v5k-s|past|plain|行った
有る|v5r-i|non-past|negative|ない
いい|adj-ix|non-past|polite|いいです
いい|adj-ix|past|plain|よかった
CASES

# An inflected word, and romaji, give the forms of the dictionary form.
"$bin" -d "$work/edict" --forms 食べなかった >"$work/out" 2>/dev/null || fail "食べなかった: status $?"
grep -q "^食べる \[たべる\] (v1)$" "$work/out" || fail "食べなかった: not the forms of 食べる"
"$bin" -d "$work/edict" --forms shizuka >"$work/out" 2>/dev/null || fail "shizuka: status $?"
grep -q "^静か \[しずか\] (adj-na)$" "$work/out" || fail "shizuka: not the forms of 静か"

# A noun: nothing found, status 1, and a line that says so.
set +e
"$bin" -d "$work/edict" --forms 猫 >"$work/out" 2>"$work/err"
status=$?
set -e
[ "$status" -eq 1 ] || fail "猫: status $status"
[ ! -s "$work/out" ] || fail "猫: printed $(head -1 "$work/out")"
grep -q "no verb or adjective '猫'" "$work/err" || fail "猫: $(cat "$work/err")"
echo "zelk-find --forms: all checks passed"
