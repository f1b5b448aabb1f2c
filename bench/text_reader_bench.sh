#!/usr/bin/env bash
# The text reader on the whole EDICT, judged by MeCab with IPAdic (packages
# mecab, mecab-ipadic-utf8; only this benchmark needs them, and manpages-ja
# for its sample: it installs them when run as root).
#
#   bench/text_reader_bench.sh [BUILD_DIR]
#
# Tables: documentation sentences from Debian's Japanese manual pages
# (bench/text_sample.py makes 1,500 of them in a scratch folder) and the
# everyday sentences of bench/text_everyday.txt. Each is split in two: the
# lines of even number are the dev part, the odd ones held out.
#
# Scoring (bench/text_score.py): a MeCab content word (a verb or adjective
# of its own, a noun, an adverb, a na-adjective stem; not a number, suffix
# or dependent noun, and not one without a Japanese character) is right
# when one ZELK word covers it and cuts no MeCab token, and that word's
# headword is MeCab's dictionary form (as a headword or reading of the
# entry), or the word covers several content words as a compound that EDICT
# has. A word cuts a token when one of its ends falls inside one. A
# sentence is right when all its content words are right and no word cuts
# a token. The same scores are given for a greedy longest match over
# EDICT's headwords and readings without deinflection.
#
# Speed: zelk-find --text --tsv and mecab on the 1,500 lines, as processes,
# the median wall time of 5 runs each, and zelk-find's peak memory.
source "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
build=${1:-$root/build}
bench_need text_reader_bench "$build/zelk-find" "$build/zelk-mkindex"
if ! command -v mecab >/dev/null || [ ! -d /usr/share/man/ja/man1 ]; then
  [ "$(id -u)" -eq 0 ] || { echo "text_reader_bench: needs mecab mecab-ipadic-utf8 manpages-ja" >&2; exit 1; }
  DEBIAN_FRONTEND=noninteractive apt-get install -y mecab mecab-ipadic-utf8 manpages-ja >/dev/null
fi
bench_work
"$build/zelk-mkindex" "$work/edict" --slots 2000000 >/dev/null
python3 "$root/bench/text_sample.py" "$work/docs.txt" 1500
grep -v '^#' "$root/bench/text_everyday.txt" >"$work/everyday.txt"

python3 "$root/bench/text_score.py" "$build/zelk-find" "$work/edict" \
  documentation="$work/docs.txt" everyday="$work/everyday.txt"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
wall() {
  local i
  for i in 1 2 3 4 5; do
    /usr/bin/time -f %e "$@" <"$work/docs.txt" >/dev/null 2>>"$work/times" || true
    tail -n1 "$work/times"
  done | median
}
: >"$work/times"
zelk=$(wall "$build/zelk-find" -d "$work/edict" --text --tsv)
mecab_time=$(wall mecab)
/usr/bin/time -f %M "$build/zelk-find" -d "$work/edict" --text --tsv <"$work/docs.txt" >/dev/null 2>"$work/mem"
echo "speed, 1,500 lines: zelk-find --text ${zelk} s, mecab ${mecab_time} s" \
  "(ratio $(awk -v a="$zelk" -v b="$mecab_time" 'BEGIN {printf "%.2f", a / b}'); goal: at most 3)"
echo "peak memory of zelk-find --text: $(( $(tail -n1 "$work/mem") / 1024 )) MB (goal: under 60 MB)"
