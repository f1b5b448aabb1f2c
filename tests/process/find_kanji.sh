#!/usr/bin/env bash
# zelk-find --kanji: the blocks of the kanji of the words, each once and in
# order; KANJIDIC beside the dictionary or named by --kanjidic; a word
# without kanji; --tsv; the failures.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
bin=${ZELK_BINARY_DIR:?}/zelk-find

mkdir "$work/dict" "$work/other"
# Real lines of KANJIDIC, cut.
printf '%s\n' "# KANJIDIC JIS X 0208 Kanji Information File/" \
  "猫 472D U732b B94 G8 S11 XJ15F25 F1702 J2 N2893 Ymao1 Wmyo ビョウ ねこ {cat} " \
  "食 3F29 U98df B184 G2 S9 F328 J4 N5154 Yshi2 ショク ジキ く.う く.らう た.べる は.む T1 ぐい {eat} {food} " \
  "悪 302D U60aa B1 C61 G3 S11 F530 J3 アク オ わる.い わる- {bad} {vice} " |
  iconv -f UTF-8 -t EUC-JP >"$work/dict/kanjidic"
printf '%s\n' "犬 3824 U72ac B94 G1 S4 F1326 J3 ケン いぬ いぬ- {dog} " |
  iconv -f UTF-8 -t EUC-JP >"$work/other/kanjidic"
printf '%s\n' "猫 [ねこ] /(n) cat/" | iconv -f UTF-8 -t EUC-JP >"$work/dict/words"

run() { capture "$bin" "$@"; }

# Beside the dictionary (no index needed): 食 then 猫, 猫 once, with the
# words of the dictionary that use it.
run -d "$work/dict/words" --kanji 食べる猫 猫
expect 0 "--kanji 食べる猫"
diff -u - "$work/out" <<'OUT' || fail "--kanji 食べる猫: output"
食
  meanings   eat; food
  on         ショク, ジキ
  kun        く.う, く.らう, た.べる, は.む
  in names   ぐい
  strokes    9
  grade      grade 2 (taught in elementary school)
  JLPT       old JLPT level 4
  frequency  328th most used of 2,500
  radical    184 食
  components 食

猫
  meanings   cat
  on         ビョウ
  kun        ねこ
  strokes    11
  grade      secondary school (jōyō)
  JLPT       old JLPT level 2
  frequency  1,702nd most used of 2,500
  radical    94 犬
  components 犭 艹 田
  words      猫 (ねこ) cat
OUT
[ ! -s "$work/err" ] || fail "--kanji: something on standard error: $(cat "$work/err")"

# A word without kanji prints nothing and exits 1.
for word in たべる cat ネコ々; do
  run -d "$work/dict/words" -K "$word"
  expect 1 "-K $word"
  [ ! -s "$work/out" ] || fail "-K $word printed: $(cat "$work/out")"
done

# A kanji KANJIDIC does not hold is named on standard error; the others print.
run -d "$work/dict/words" -K 犬猫
expect 0 "-K 犬猫"
[ "$(head -1 "$work/out")" = "猫" ] || fail "-K 犬猫: $(head -1 "$work/out")"
grep -q "^zelk-find: 犬 is not in $work/dict/kanjidic\$" "$work/err" || fail "-K 犬猫: $(cat "$work/err")"

# --kanjidic names another; it comes before the one beside the dictionary.
run -d "$work/dict/words" --kanjidic "$work/other/kanjidic" -K 犬
expect 0 "--kanjidic"
[ "$(head -1 "$work/out")" = "犬" ] || fail "--kanjidic: $(cat "$work/out")"
run -d "$work/dict/words" --kanjidic="$work/other/kanjidic" -K 犬
expect 0 "--kanjidic="

# --tsv: one line per kanji; the classical radical, Nelson's, the components.
run -d "$work/dict/words" --tsv -K 悪猫
expect 0 "--tsv"
printf '悪\tbad; vice\tアク オ\tわる.い わる-\t11\t3\t3\t530\t61\t心\t\t1\t一 丨 口 心\n猫\tcat\tビョウ\tねこ\t11\t8\t2\t1702\t94\t犬\t\t94\t犭 艹 田\n' |
  diff -u - "$work/out" || fail "--tsv fields"
run -d "$work/dict/words" -K 悪
grep -qx '  radical    61 心 (Nelson: 1 一)' "$work/out" || fail "radical: $(cat "$work/out")"

# -c counts the kanji shown, -n limits them.
run -d "$work/dict/words" -K -c 食べる猫悪
[ "$(cat "$work/out")" = 3 ] || fail "-c: $(cat "$work/out")"
run -d "$work/dict/words" -K -n 1 食べる猫
[ "$(grep -c . "$work/out")" -eq 11 ] && [ "$(head -1 "$work/out")" = 食 ] || fail "-n 1: $(cat "$work/out")"

# Failures: one line, status 2.
run -d "$work/dict/words" --kanjidic "$work/none" -K 猫
expect 2 "--kanjidic missing"
[ "$(cat "$work/err")" = "zelk-find: $work/none: No such file or directory" ] || fail "missing: $(cat "$work/err")"
run -d "$work/dict/words" --kanjidic "$work/dict/words" -K 猫
expect 2 "--kanjidic an EDICT file"
[ "$(cat "$work/err")" = "zelk-find: $work/dict/words: not a KANJIDIC file (no kanji line)" ] ||
  fail "not KANJIDIC: $(cat "$work/err")"
run -d "$work/dict/words" --kanjidic "$work/dict" -K 猫
expect 2 "--kanjidic a folder"
run --kanjidic
expect 2 "--kanjidic without a value"
run -d "$work/dict/words" -K $'\xff'
expect 2 "-K with a word that is not UTF-8"
[ "$(wc -l <"$work/err")" -eq 1 ] && [ ! -s "$work/out" ] || fail "not UTF-8: $(cat "$work/err")"

# The whole KANJIDIC as the dictionary (prepared beside the tests' data):
# ranked by meaning, then reading, by frequency; and -K finds it beside.
kd=${ZELK_DATA_DIR:?}/kanjidic
[ -e "$kd" ] || fail "$kd is missing (package kanjidic, scripts/prepare-data)"
for pair in cat:猫 water:水 たべる:食 ねこ:猫 neko:猫; do
  run -d "$kd" -n 1 "${pair%%:*}"
  expect 0 "-d kanjidic ${pair%%:*}"
  [ "$(cut -d' ' -f1 "$work/out")" = "${pair#*:}" ] || fail "-d kanjidic ${pair%%:*}: $(cut -c1-40 "$work/out")"
done
run -d "$ZELK_DATA_DIR/mirdo" -K --tsv 猫
expect 0 "-K beside mirdo"
[ "$(cut -f1,2 "$work/out")" = $'猫\tcat' ] || fail "-K beside mirdo: $(cat "$work/out")"

# The words: the dictionary's commonest with the kanji, at most ten, common
# ones first, then the shorter; none from KANJIDIC itself.
{
  printf '%s\n' "子猫 [こねこ] /(n) kitten/(P)/" "猫舌 [ねこじた] /(n) aversion to very hot food/" \
    "猫 [ねこ] /(n) cat/(P)/" "三毛猫 [みけねこ] /(n) tortoiseshell cat/"
  for i in 1 2 3 4 5 6 7 8 9; do printf '%s\n' "野良猫$i [のらねこ] /(n) stray cat $i/"; done
} | iconv -f UTF-8 -t EUC-JP >"$work/dict/many"
run -d "$work/dict/many" --kanjidic "$work/dict/kanjidic" -K 猫
expect 0 "-K words"
sed -n '/^  words/,$p' "$work/out" | cut -c14- >"$work/words"
[ "$(head -4 "$work/words" | tr '\n' '|')" = "猫 (ねこ) cat|子猫 (こねこ) kitten|猫舌 (ねこじた) aversion to very hot food|三毛猫 (みけねこ) tortoiseshell cat|" ] ||
  fail "-K words: $(cat "$work/words")"
[ "$(wc -l <"$work/words")" -eq 10 ] || fail "-K words: not ten: $(cat "$work/words")"
run -d "$work/dict/kanjidic" -K 猫
grep -q '^  words' "$work/out" && fail "-K on KANJIDIC itself shows words: $(cat "$work/out")"
true
