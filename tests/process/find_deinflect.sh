#!/usr/bin/env bash
# zelk-find -i on the whole EDICT: inflected forms find their dictionary form.
set -euo pipefail
bin=${ZELK_BINARY_DIR:?}/zelk-find
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cp "${ZELK_EDICT:-/usr/share/edict/edict}" "$work/edict"
"$ZELK_BINARY_DIR/tests/zelk-test-index" "$work/edict" "$work/edict.zkx" 2>/dev/null
while read -r word form; do
  "$bin" -d "$work/edict" -i "$word" >"$work/out" 2>/dev/null || fail "$word: nothing found"
  grep -q "^$form " "$work/out" || fail "$word: no line of $form"
  grep -q " ← .* of " "$work/out" || fail "$word: no chain line"
done <<'CASES'
たべた 食べる
tabemasen 食べる
行った 行く
読まなかった 読む
高くない 高い
来ない 来る
した 為る
見られる 見る
CASES
# Of the lines of one dictionary form, the common word's (EDICT's "(P)")
# comes first: たべた gives 食べる before the rare spelling 喰べる.
"$bin" -d "$work/edict" たべた >"$work/out" 2>/dev/null || fail "たべた: nothing found"
first=$(grep -v " ← " "$work/out" | head -1)
[[ "$first" == "食べる [たべる] "*"/(P)/" ]] || fail "たべた: the first line is $first"
grep -q "^喰べる " "$work/out" || fail "たべた: the rare spelling is missing"
echo "zelk-find -i: all checks passed"
