#!/usr/bin/env bash
# zelk-find as a process: UTF-8 output (JIS X 0212 included), rank order,
# --all and --index-order, --tsv, colour, -n and -c, exit statuses, missing,
# stale and truncated indexes, --build, romaji, a closed pipe, the files
# named (no murv.rc with -d), --help.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
bin=${ZELK_BINARY_DIR:?}/zelk-find
mkindex=${ZELK_BINARY_DIR:?}/tests/zelk-test-index

# 丂 (U+4E02) is JIS X 0212: three bytes in EUC-JP.
printf '%s\n' "猫 [ねこ] /(n) cat/" "丂 [こう] /(n) a rare kanji/cat/" "犬 [いぬ] /(n) dog/" \
  "魚 [さかな] /(n) fish/" "食べる [たべる] /(v1,vt) to eat/" |
  iconv -f UTF-8 -t EUC-JP >"$work/words"
printf 'bad \xff\xfe /(n) catalyst/\n' >>"$work/words"
"$mkindex" "$work/words" "$work/words.zkx" 2>/dev/null

# run ARGS...: leaves $status, $work/out and $work/err.
run() { capture "$bin" "$@"; }

# The lines that match well; those that only begin with the word with --all,
# after them; the viewer's walk with --index-order.
run -d "$work/words" cat
expect 0 "cat"
diff -u - "$work/out" <<'OUT' || fail "cat: output"
猫 [ねこ] /(n) cat/
丂 [こう] /(n) a rare kanji/cat/
OUT
[ ! -s "$work/err" ] || fail "cat: something on standard error"
run -d "$work/words" --all cat
diff -u - "$work/out" <<'OUT' || fail "--all cat: output"
猫 [ねこ] /(n) cat/
丂 [こう] /(n) a rare kanji/cat/
bad �� /(n) catalyst/
OUT
run -d "$work/words" --index-order cat
expect 0 "--index-order cat"
diff -u - "$work/out" <<'OUT' || fail "--index-order cat: output"
猫 [ねこ] /(n) cat/
丂 [こう] /(n) a rare kanji/cat/
bad �� /(n) catalyst/
OUT
# Prefix matches alone when nothing better is found.
run -d "$work/words" cata
expect 0 "cata"
[ "$(cat "$work/out")" = "bad �� /(n) catalyst/" ] || fail "cata: $(cat "$work/out")"

# The conversions are tables of the program's own: no iconv module is
# loaded for English or Japanese words (deinflected ones too) or for lines
# with JIS X 0212.
LD_DEBUG=files "$bin" -d "$work/words" cat 猫 たべた >/dev/null 2>"$work/loaded" || fail "cat 猫 たべた under LD_DEBUG"
grep -q "file=" "$work/loaded" || fail "LD_DEBUG shows no loading here: $(head -3 "$work/loaded")"
! grep -qi "gconv" "$work/loaded" || fail "a conversion module was loaded: $(grep -i gconv "$work/loaded" | head -1)"

run -d "$work/words" 丂
expect 0 "JIS X 0212 key"
[ "$(cat "$work/out")" = "丂 [こう] /(n) a rare kanji/cat/" ] || fail "丂: $(cat "$work/out")"

run -d "$work/words" --tsv 猫 魚
expect 0 "tsv"
printf '猫\tねこ\tcat\tn\n魚\tさかな\tfish\tn\n' | diff -u - "$work/out" || fail "--tsv fields"

run -d "$work/words" --color=always 猫
expect 0 "colour"
[ "$(cat "$work/out")" = $'\e[1;31m猫\e[0m [\e[32mねこ\e[0m] /(n) cat/' ] ||
  fail "colour: $(cat -v "$work/out")"
# The matched gloss words, a phrase whole.
run -d "$work/words" --color=always cat "rare kanji"
printf '%b\n' '\e[1m猫\e[0m [\e[32mねこ\e[0m] /(n) \e[1;31mcat\e[0m/' \
  '\e[1m丂\e[0m [\e[32mこう\e[0m] /(n) a rare kanji/\e[1;31mcat\e[0m/' \
  '\e[1m丂\e[0m [\e[32mこう\e[0m] /(n) a \e[1;31mrare kanji\e[0m/cat/' |
  diff -u - "$work/out" || fail "colour of glosses"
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
[ "$(cat "$work/out")" = 2 ] || fail "-c: $(cat "$work/out")"
run -d "$work/words" -c --all cat 犬
[ "$(cat "$work/out")" = $'cat:3\n犬:1' ] || fail "-c --all: $(cat "$work/out")"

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
run -d "$work/words" $'ne\xffko'
expect 2 "not UTF-8"
[ "$(cat "$work/err")" = $'zelk-find: \'ne\xffko\' is not valid UTF-8' ] || fail "not UTF-8: $(cat "$work/err")"
run -d "$work/none" cat
expect 2 "missing dictionary"
[ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "$work/none" "$work/err" || fail "missing dictionary: $(cat "$work/err")"
# Without -d and without one where the viewer looks: how to name one.
mkdir "$work/empty"
(cd "$work/empty" && MURVRC= "$bin" cat >"$work/out" 2>"$work/err") && status=0 || status=$?
expect 2 "no dictionary found"
[ "$(cat "$work/err")" = "zelk-find: mirdo: No such file or directory; name one with -d FILE or a kanjipath line in murv.rc" ] ||
  fail "no dictionary found: $(cat "$work/err")"
# With -d no murv.rc is read, not even one that names a folder of its own.
printf 'kanjipath %s/nowhere/\n' "$work" >"$work/empty/murv.rc"
(cd "$work/empty" && "$bin" -d "$work/words" cat >"$work/out" 2>"$work/err") || fail "-d with a murv.rc: $(cat "$work/err")"
if command -v strace >/dev/null; then
  (cd "$work/empty" && strace -f -e trace=open,openat -o "$work/trace" "$bin" -d "$work/words" cat >/dev/null 2>&1) || true
  ! grep -q "murv.rc" "$work/trace" || fail "-d: murv.rc was opened"
fi

# Romaji: -r, -k, and the fallback of a word of letters.
run -d "$work/words" -r sakana
expect 0 "-r"
[ "$(cat "$work/out")" = "魚 [さかな] /(n) fish/" ] || fail "-r sakana: $(cat "$work/out")"
run -d "$work/words" -k neko
expect 0 "-k finds hiragana through the collation"
run -d "$work/words" sakana
expect 0 "romaji merged with English"
[ "$(cat "$work/out")" = "魚 [さかな] /(n) fish/" ] || fail "fallback: $(cat "$work/out")"
[ ! -s "$work/err" ] || fail "romaji merged with English: a note on standard error: $(cat "$work/err")"
run -d "$work/words" --index-order sakana
expect 0 "--index-order romaji fallback"
grep -q "trying it as romaji: さかな" "$work/err" || fail "--index-order fallback: no note on standard error"

# Indexes: missing, stale, truncated; --build makes one in memory only.
cp "$work/words" "$work/other"
run -d "$work/other" cat
expect 2 "missing index"
grep -q "run zelk-mkindex $work/other" "$work/err" || fail "missing index: $(cat "$work/err")"
run -d "$work/other" --build cat
expect 0 "--build"
[ ! -e "$work/other.zkx" ] || fail "--build wrote an index"
[ ! -e "$work/other.zkq" ] || fail "--build wrote a query index"
cp "$work/words.zkx" "$work/other.zkx"
cp "$work/words.zkq" "$work/other.zkq"
printf 'x\n' >>"$work/other"
for order in "" --index-order; do
  run -d "$work/other" $order cat
  expect 2 "stale index $order"
  grep -q "stale index" "$work/err" || fail "stale index $order: $(cat "$work/err")"
done
run -d "$work/other" cat
grep -q "^zelk-find: $work/other.zkq: stale index of $work/other; run zelk-mkindex $work/other (or use --build)$" "$work/err" ||
  fail "stale query index: $(cat "$work/err")"
head -c 6 "$work/words.zkx" >"$work/other.zkx"
head -c 60 "$work/words.zkq" >"$work/other.zkq"
for order in "" --index-order; do
  run -d "$work/other" $order cat
  expect 2 "truncated index $order"
done
run -d "$work/other" --build cat
expect 0 "--build over a truncated query index"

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
