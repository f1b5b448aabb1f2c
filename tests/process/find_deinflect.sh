#!/usr/bin/env bash
# zelk-find -i on the whole EDICT: inflected forms find their dictionary form.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
bin=${ZELK_BINARY_DIR:?}/zelk-find
cp "${ZELK_EDICT:-/usr/share/edict/edict}" "$work/edict"
"$ZELK_BINARY_DIR/tests/zelk-test-index" "$work/edict" "$work/edict.zkx" 2>/dev/null
while read -r word form; do
  "$bin" -d "$work/edict" -i "$word" >"$work/out" 2>/dev/null || fail "$word: nothing found"
  grep -q "^$form " "$work/out" || fail "$word: no line of $form"
  grep -q " ← .* (.*)$" "$work/out" || fail "$word: no chain line"
done <<'CASES'
たべた 食べる
tabemasen 食べる
行った 行く
読まなかった 読む
高くない 高い
来ない 来る
した 為る
見られる 見る
書いてしまった 書く
書いておく 書く
書いてある 書く
書かないで 書く
休み 休む
設定され 設定
高いです 高い
達しない 達する
見よ 見る
必要ならば 必要
設定しておきます 設定
書いてしまいました 書く
來ない 來る
論じた 論ずる
CASES
# Where several dictionary forms fit, the regular analysis comes first:
# できます is できる (出来る), not the colloquial でく; 古ければ is 古い, not
# the archaic 古ける; 指示します is the noun 指示 (する), not 指示す.
while read -r word form; do
  "$bin" -d "$work/edict" -i "$word" >"$work/out" 2>/dev/null || fail "$word: nothing found"
  first=$(grep -m1 " ← " "$work/out")
  [[ "${first##* ← }" == "$form ("* ]] || fail "$word: the first dictionary form is not $form: $first"
done <<'CASES'
できます できる
できません できる
古ければ 古い
指示します 指示
CASES
# The rule table is compiled in as EUC-JP: a lookup loads no conversion
# module (glibc's dynamic loader names each library it loads).
LD_DEBUG=libs "$bin" -d "$work/edict" -i たべさせられなかった >/dev/null 2>"$work/libs" ||
  fail "たべさせられなかった: nothing found"
if grep -qi gconv "$work/libs"; then fail "a lookup loads a gconv module: $(grep -i -m1 gconv "$work/libs")"; fi
# Of the lines of one dictionary form, the common word's (EDICT's "(P)")
# comes first: たべた gives 食べる before the rare spelling 喰べる.
"$bin" -d "$work/edict" たべた >"$work/out" 2>/dev/null || fail "たべた: nothing found"
first=$(grep -v " ← " "$work/out" | head -1)
[[ "$first" == "食べる [たべる] "*"/(P)/" ]] || fail "たべた: the first line is $first"
grep -q "^喰べる " "$work/out" || fail "たべた: the rare spelling is missing"
echo "zelk-find -i: all checks passed"
