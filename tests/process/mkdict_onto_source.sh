#!/usr/bin/env bash
# zelk-mkdict never writes its output over its source, by any name (the
# same path, another path, a link, a hard link), and a source that is not
# an ordinary file (a FIFO, a device) is one it cannot read.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
bin=${ZELK_BINARY_DIR:?}

printf '%s\n' "　？？？ /EDICT test header/" "猫 [ねこ] /(n) cat/(P)/" "犬 [いぬ] /(n) dog/" | iconv -f UTF-8 -t EUC-JP >"$work/edict"
cp "$work/edict" "$work/before"
ln -s "$work/edict" "$work/link"
ln "$work/edict" "$work/hard"
mkdir "$work/sub"

# expect_refusal LABEL PATTERN SOURCE OUTPUT: status 1, one line matching PATTERN.
expect_refusal() {
  local status=0
  timeout 10 "$bin/zelk-mkdict" "$3" "$4" >"$work/out.txt" 2>"$work/err.txt" || status=$?
  [ "$status" -eq 1 ] || fail "$1: status $status"
  [ "$(wc -l <"$work/err.txt")" -eq 1 ] || fail "$1: not one line: $(cat "$work/err.txt")"
  grep -Eq "^zelk-mkdict: $2" "$work/err.txt" || fail "$1: said '$(cat "$work/err.txt")'"
}

for out in "$work/edict" "$work/sub/../edict" "$work/link" "$work/hard"; do
  expect_refusal "onto $out" ".* is the source .*edict itself; nothing is written" "$work/edict" "$out"
  cmp -s "$work/edict" "$work/before" || fail "onto $out: the source was changed"
done
expect_refusal "from the link onto the source" ".* is the source .*link itself" "$work/link" "$work/edict"
cmp -s "$work/edict" "$work/before" || fail "the source was changed"
[ -L "$work/link" ] || fail "the link is no longer a link"

# Another output is written, the source untouched.
"$bin/zelk-mkdict" "$work/edict" "$work/common" >/dev/null || fail "a new output: status $?"
[ "$(iconv -f EUC-JP -t UTF-8 "$work/common" | tail -1)" = "猫 [ねこ] /(n) cat/(P)/" ] || fail "the output holds $(cat "$work/common")"
cmp -s "$work/edict" "$work/before" || fail "the source was changed"

# A FIFO and /dev/zero are not read.
mkfifo "$work/fifo"
echo "old" >"$work/out.dic"
expect_refusal "a FIFO" "cannot read .*/fifo: not an ordinary file" "$work/fifo" "$work/out.dic"
expect_refusal "/dev/zero" "cannot read /dev/zero: not an ordinary file" /dev/zero "$work/out.dic"
[ "$(cat "$work/out.dic")" = old ] || fail "the output was replaced"
echo "zelk-mkdict onto its source: all checks passed"
