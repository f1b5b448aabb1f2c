#!/usr/bin/env bash
# A program whose standard output cannot be written (/dev/full) fails: the
# answers to --help and --version, zelk-mkindex's success line, zelk-mkfont's
# and zelk-mkdict's lines give status 1 and one line on standard error. The
# work itself (the index written) is done all the same.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
bin=${ZELK_BINARY_DIR:?}
data=${ZELK_DATA_DIR:?}

printf '%s\n' "　？？？ /header/" "猫 [ねこ] /(n) cat/(P)/" | iconv -f UTF-8 -t EUC-JP >"$work/words"
mkdir "$work/fonts"
while read -r name args; do
  status=0
  # shellcheck disable=SC2086  # the arguments are words
  (cd "$work" && exec "$bin/$name" $args) >/dev/full 2>"$work/err" || status=$?
  [ "$status" -eq 1 ] || fail "$name $args: status $status"
  [ "$(cat "$work/err")" = "$name: cannot write to standard output: No space left on device" ] ||
    fail "$name $args said '$(cat "$work/err")'"
  # The same with a standard output that takes it: status 0, nothing on standard error.
  (cd "$work" && exec "$bin/$name" $args) >"$work/out" 2>"$work/err" || fail "$name $args: status $? on a file"
  [ -s "$work/out" ] && [ ! -s "$work/err" ] || fail "$name $args on a file: $(cat "$work/err")"
done <<LIST
zelk --help
zelk --version
zelk-mkindex --help
zelk-mkindex words
zelk-mkfont --help
zelk-mkfont --show $data/k16jis1.fnt 210
zelk-mkdict words common
LIST
[ -s "$work/words.zkx" ] || fail "zelk-mkindex wrote no index"
echo "full output: all checks passed"
