#!/usr/bin/env bash
# zelk-mkindex's failures: status 1, one line on standard error, and no
# index file written or changed (and no temporary file left behind).
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
tool=${ZELK_BINARY_DIR:?}/zelk-mkindex

printf '%s\n' "猫 [ねこ] /cat/the cat/" "犬 [いぬ] /dog/a dog/" | iconv -f UTF-8 -t EUC-JP >"$work/words"

# expect_failure LABEL PATTERN COMMAND...: status 1, one line matching PATTERN.
expect_failure() {
  local label=$1 pattern=$2; shift 2
  local status=0
  "$@" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq 1 ] || fail "$label: status $status"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$label: not one line: $(cat "$work/err")"
  grep -Eq "^zelk-mkindex: $pattern" "$work/err" || fail "$label: said '$(cat "$work/err")'"
  [ ! -s "$work/out" ] || fail "$label: printed '$(cat "$work/out")'"
}

# only_files NAME...: the work folder holds exactly these (besides out, err).
only_files() {
  local have want
  have=$(cd "$work" && ls -A | grep -vx 'out\|err' | sort | tr '\n' ' ')
  want=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
  [ "$have" = "$want" ] || fail "files: '$have', want '$want'"
}

expect_failure "no arguments" "usage" "$tool"
# --help is the usage on standard output, not a dictionary named --help.
(cd "$work" && "$tool" --help >out 2>err) || fail "--help: status $?"
grep -q '^usage: zelk-mkindex DICTIONARY' "$work/out" && [ ! -s "$work/err" ] || fail "--help: $(cat "$work/out" "$work/err")"
rm -f "$work/out" "$work/err"
for bad in 0 -5 12x "" 99999999999; do
  expect_failure "--slots '$bad'" "usage" "$tool" "$work/words" --slots "$bad"
done
expect_failure "two dictionaries" "usage" "$tool" "$work/words" "$work/words"
expect_failure "no such file" ".*/none: No such file or directory" "$tool" "$work/none"
expect_failure "a directory" ".*/sub: is a directory" bash -c "mkdir '$work/sub' && '$tool' '$work/sub'"
rmdir "$work/sub"
only_files words

# A full table: eight entries need nine slots. An index already there stays.
expect_failure "full table" ".*/words: index table overflow with 2 slots; it needs 9 \(--slots\)" \
  "$tool" "$work/words" --slots 2
only_files words
printf 'old index' >"$work/words.zkx"
expect_failure "full table over an old index" ".*index table overflow" "$tool" "$work/words" --slots 8
[ "$(cat "$work/words.zkx")" = "old index" ] || fail "the old index was changed"
"$tool" "$work/words" --slots 9 >/dev/null || fail "9 slots do not hold the eight entries"
[ "$(stat -c %s "$work/words.zkx")" -eq 36 ] || fail "the index of eight entries is not 36 bytes"
rm "$work/words.zkx" "$work/words.zkq"

# The index would be the dictionary itself.
cp "$work/words" "$work/words.zkx"
expect_failure "index over the dictionary" ".*words.zkx: the index would be written over the dictionary itself" \
  "$tool" "$work/words.zkx"
cmp -s "$work/words" "$work/words.zkx" || fail "the dictionary was changed"
rm "$work/words.zkx"
only_files words

# A folder that cannot be written: /proc takes no new files (not even from
# root), and a folder of mode 555 for an unprivileged user; with no cache
# folder to take the index instead (a home that does not exist).
no_cache=(env -u XDG_CACHE_HOME HOME=/nonexistent)
expect_failure "a folder of /proc" "Cannot open /proc/self/status.zkx output file" "${no_cache[@]}" "$tool" /proc/self/status
if command -v setpriv >/dev/null && id nobody >/dev/null 2>&1 &&
   setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups test -x "$tool"; then
  mkdir "$work/ro"
  cp "$work/words" "$work/ro/words"
  chmod 555 "$work/ro"
  chmod 755 "$work"
  expect_failure "a read-only folder" "Cannot open .*/ro/words.zkx output file" \
    setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups "${no_cache[@]}" "$tool" "$work/ro/words"
  [ "$(ls -A "$work/ro")" = words ] || fail "the read-only folder holds $(ls -A "$work/ro")"
  chmod 755 "$work/ro"
else
  echo "note: no unprivileged user to run as; the /proc case stands for the read-only folder"
fi
echo "zelk-mkindex failures: all checks passed"
