#!/usr/bin/env bash
# zelk-find as a process: UTF-8 output (JIS X 0212 included), --tsv, colour,
# -n and -c, exit statuses, missing, stale and truncated indexes, --build,
# the romaji fallback, a closed pipe, --help.
set -euo pipefail
bin=${ZELK_BINARY_DIR:?}/zelk-find
mkindex=${ZELK_BINARY_DIR:?}/tests/zelk-test-index
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# 丂 (U+4E02) is JIS X 0212: three bytes in EUC-JP.
printf '%s\n' "猫 [ねこ] /(n) cat/" "丂 [こう] /(n) a rare kanji/cat/" "犬 [いぬ] /(n) dog/" \
  "魚 [さかな] /(n) fish/" "食べる [たべる] /(v1,vt) to eat/" |
  iconv -f UTF-8 -t EUC-JP >"$work/words"
printf 'bad \xff\xfe /(n) catalyst/\n' >>"$work/words"
"$mkindex" "$work/words" "$work/words.zkx" 2>/dev/null

# run ARGS...: leaves $status, $work/out and $work/err.
run() {
  set +e
  "$bin" "$@" >"$work/out" 2>"$work/err"
  status=$?
  set -e
}
expect() {  # expect STATUS WHAT
  [ "$status" -eq "$1" ] || fail "$2: status $status, not $1; stderr: $(cat "$work/err")"
}

run -d "$work/words" cat
expect 0 "cat"
diff -u - "$work/out" <<'OUT' || fail "cat: output"
猫 [ねこ] /(n) cat/
丂 [こう] /(n) a rare kanji/cat/
bad �� /(n) catalyst/
OUT
[ ! -s "$work/err" ] || fail "cat: something on standard error"

# The conversions are tables of the program's own: no iconv module is
# loaded for English or Japanese words or for lines with JIS X 0212.
LD_DEBUG=files "$bin" -d "$work/words" cat 猫 >/dev/null 2>"$work/loaded" || fail "cat 猫 under LD_DEBUG"
grep -q "file=" "$work/loaded" || fail "LD_DEBUG shows no loading here: $(head -3 "$work/loaded")"
! grep -qi "gconv" "$work/loaded" || fail "a conversion module was loaded: $(grep -i gconv "$work/loaded" | head -1)"

run -d "$work/words" 丂
expect 0 "JIS X 0212 key"
[ "$(cat "$work/out")" = "丂 [こう] /(n) a rare kanji/cat/" ] || fail "丂: $(cat "$work/out")"

run -d "$work/words" --tsv 猫 魚
expect 0 "tsv"
printf '猫\tねこ\t(n) cat\n魚\tさかな\t(n) fish\n' | diff -u - "$work/out" || fail "--tsv fields"

run -d "$work/words" --color=always 猫
expect 0 "colour"
[ "$(cat "$work/out")" = $'\e[1;31m猫\e[0m [\e[32mねこ\e[0m] /(n) cat/' ] ||
  fail "colour: $(cat -v "$work/out")"
for choice in --color=never --color=auto --color; do  # a bare --color is auto, as in grep
  run -d "$work/words" "$choice" 猫
  ! grep -q $'\e' "$work/out" || fail "$choice: colour into a file"
done
set +e; NO_COLOR=1 script -qc "$bin -d $work/words 猫" /dev/null >"$work/tty" 2>&1; set -e
if [ -s "$work/tty" ]; then
  ! grep -q $'\e\\[1;31m' "$work/tty" || fail "NO_COLOR: colour on a terminal"
  script -qc "$bin -d $work/words 猫" /dev/null >"$work/tty" 2>&1 || true
  grep -q $'\e\\[1;31m' "$work/tty" || fail "auto: no colour on a terminal"
fi
run -d "$work/words" --tsv --color=always 猫
! grep -q $'\e' "$work/out" || fail "--tsv is never coloured"

run -d "$work/words" -n 1 cat
[ "$(wc -l <"$work/out")" -eq 1 ] || fail "-n 1 printed $(wc -l <"$work/out") lines"
run -d "$work/words" -c cat
[ "$(cat "$work/out")" = 3 ] || fail "-c: $(cat "$work/out")"

# Exit statuses.
run -d "$work/words" zzzz
expect 1 "no match"
[ ! -s "$work/out" ] || fail "no match printed something"
run -d "$work/words" ""
expect 2 "empty key"
grep -q 'zelk-find: .*give a word' "$work/err" || fail "empty key: $(cat "$work/err")"
run -d "$work/words" -x cat
expect 2 "unknown option"
run -d "$work/words" 😀
expect 2 "no EUC-JP form"
grep -q "U+1F600" "$work/err" || fail "the character is not named: $(cat "$work/err")"
run -d "$work/none" cat
expect 2 "missing dictionary"
[ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "$work/none" "$work/err" || fail "missing dictionary: $(cat "$work/err")"

# Romaji: -r, -k, and the fallback of a word of letters.
run -d "$work/words" -r sakana
expect 0 "-r"
[ "$(cat "$work/out")" = "魚 [さかな] /(n) fish/" ] || fail "-r sakana: $(cat "$work/out")"
run -d "$work/words" -k neko
expect 0 "-k finds hiragana through the collation"
run -d "$work/words" sakana
expect 0 "romaji fallback"
[ "$(cat "$work/out")" = "魚 [さかな] /(n) fish/" ] || fail "fallback: $(cat "$work/out")"
grep -q "trying it as romaji: さかな" "$work/err" || fail "fallback: no note on standard error"

# Indexes: missing, stale, truncated; --build makes one in memory only.
cp "$work/words" "$work/other"
run -d "$work/other" cat
expect 2 "missing index"
grep -q "run zelk-mkindex $work/other" "$work/err" || fail "missing index: $(cat "$work/err")"
run -d "$work/other" --build cat
expect 0 "--build"
[ ! -e "$work/other.zkx" ] || fail "--build wrote an index"
cp "$work/words.zkx" "$work/other.zkx"
printf 'x\n' >>"$work/other"
run -d "$work/other" cat
expect 2 "stale index"
grep -q "stale index" "$work/err" || fail "stale index: $(cat "$work/err")"
head -c 6 "$work/words.zkx" >"$work/other.zkx"
run -d "$work/other" cat
expect 2 "truncated index"

# A dictionary named like its own index: no zelk-mkindex advice that would
# fail, with or without --build.
cp "$work/words" "$work/same.zkx"
for build in "" --build; do
  run -d "$work/same.zkx" $build cat
  expect 2 "dictionary named like its index $build"
  grep -q "index would be the dictionary file itself" "$work/err" ||
    fail "dictionary named like its index $build: $(cat "$work/err")"
  [ ! -s "$work/out" ] || fail "dictionary named like its index $build: printed $(cat "$work/out")"
done

# A closed pipe ends quietly.
for k in $(seq 200); do printf 'cat%s /(n) cat/\n' "$k"; done >"$work/many"
"$mkindex" "$work/many" "$work/many.zkx" 2>/dev/null
set +e
"$bin" -d "$work/many" cat 2>"$work/err" | head -1 >/dev/null
status=${PIPESTATUS[0]}
set -e
[ "$status" -eq 0 ] && [ ! -s "$work/err" ] || fail "closed pipe: status $status, $(cat "$work/err")"

# Half-width katakana, as some input methods give it, finds the full-width entry.
printf '%s\n' "カフェ /(n) cafe/" "ガス /(n) gas/" | iconv -f UTF-8 -t EUC-JP >"$work/kana"
"$mkindex" "$work/kana" "$work/kana.zkx" 2>/dev/null
run -d "$work/kana" ｶﾌｪ ｶﾞｽ
expect 0 "half-width katakana"
printf '%s\n' "カフェ /(n) cafe/" "ガス /(n) gas/" | diff -u - "$work/out" || fail "half-width katakana: output"

run --help
expect 0 "--help"
grep -q -- "--tsv" "$work/out" && grep -q "Usage: zelk-find" "$work/out" || fail "--help"
echo "zelk-find: all checks passed"
