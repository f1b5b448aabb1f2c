#!/usr/bin/env bash
# A query index (.zkq) cut short under a front end that is using it: the
# viewer's learner search ends as for every other mapped file (status 1,
# "The FILE file was cut short while in use"), never a signal death, and
# zelk-serve, which read it whole at its start, goes on answering. (zelk-find
# is run on a cut .zkq in process by the find tests: its run is too short
# to cut a file under it from outside.)
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
bin=${ZELK_BINARY_DIR:?}
data=${ZELK_DATA_DIR:?}
need_fonts

mkdir "$work/d"
cp -p "$data/mirdo" "$work/d/words"
"$bin/zelk-mkindex" "$work/d/words" >/dev/null
[ "$(stat -c %s "$work/d/words.zkq")" -gt 65536 ] || fail "the query index is too small to cut"
printf 'kanjipath %s\norder best\n' "$data" >"$work/murv.rc"

# The viewer: a first learner search maps the index; it is then cut, and
# the next search reads past the new end.
mkfifo "$work/keys"
set +e
env -C "$work/d" MURVRC="$work" ZELK_SCREEN=headless ZELK_TRACE="$work/trace" \
  "$bin/zelk" words <"$work/keys" >"$work/viewer.out" 2>"$work/viewer.err" &
viewer=$!
exec 3>"$work/keys"
printf 'cat\r' >&3
for _ in $(seq 400); do
  grep -q '(Q)uit' "$work/trace" 2>/dev/null && break
  sleep 0.05
done
grep -q '(Q)uit' "$work/trace" || fail "the first learner search did not end: $(tail -3 "$work/trace")"
truncate -s 4096 "$work/d/words.zkq"
printf 'awater\rdog\rq' >&3
exec 3>&-
wait "$viewer"
status=$?
set -e
[ "$status" -eq 1 ] || fail "viewer: status $status, not 1: $(tail -3 "$work/viewer.out") $(cat "$work/viewer.err")"
[ "$(tail -n 1 "$work/viewer.out")" = "The words.zkq file was cut short while in use" ] ||
  fail "viewer: not the cut-short line: $(tail -n 2 "$work/viewer.out")"
[ ! -s "$work/viewer.err" ] || fail "viewer: standard error: $(cat "$work/viewer.err")"

# zelk-serve: the same cut changes nothing once it has started.
"$bin/zelk-mkindex" "$work/d/words" >/dev/null
"$bin/zelk-serve" -d "$work/d/words" --port 0 >"$work/serve.out" 2>"$work/serve.err" &
server=$!
trap 'kill -KILL $server 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 400); do
  [ "$(wc -l <"$work/serve.out")" -gt 0 ] && break
  kill -0 "$server" 2>/dev/null || fail "zelk-serve ended at start: $(cat "$work/serve.err")"
  sleep 0.05
done
url=$(head -n 1 "$work/serve.out")
truncate -s 4096 "$work/d/words.zkq"
code=$(curl -s -o "$work/body" -w '%{http_code}' "${url}api/search?q=water")
[ "$code" = 200 ] || fail "zelk-serve after the cut: HTTP $code"
grep -q '"total":[1-9]' "$work/body" || fail "zelk-serve after the cut: no hit: $(head -c 300 "$work/body")"
kill -0 "$server" || fail "zelk-serve ended after the cut"
kill -TERM "$server"
wait "$server" || fail "zelk-serve: status $? after SIGTERM"
echo "cut query index: the viewer's one line and status; zelk-serve unaffected"
