#!/usr/bin/env bash
# zelk-mkindex rewriting both indexes in a loop while zelk-find (ranked and
# --index-order), zelk-serve and the viewer search: each works on the files
# it opened to the end, so every search ends with the status and the
# answer of a quiet run, and never says a file changed or an index is stale.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
headless_viewer_setup
rounds=${ZELK_REBUILD_ROUNDS:-8}

cp "$data/mirdo" "$work/words"
"$bin/zelk-mkindex" "$work/words" >/dev/null
# search KIND: the answer of one search of that kind in $work/KIND.out, its status after it.
search() {
  set +e
  case $1 in
    ranked) "$bin/zelk-find" -d "$work/words" cat ;;
    order) "$bin/zelk-find" -d "$work/words" --index-order cat ;;
    viewer) printf 'cat\rq' | timeout 20 "$bin/zelk" "$work/words" | grep -v "^Dictionary size" ;;
    served) /usr/bin/python3 -c 'import sys, urllib.request; sys.stdout.write(urllib.request.urlopen(sys.argv[1] + "api/search?q=cat", timeout=10).read().decode())' "$url" ;;
  esac >"$work/$1.out" 2>"$work/$1.err"
  echo "status $?" >>"$work/$1.out"
  set -e
}
start_server() {
  # Emptied here, not by the server's redirection: a background start may
  # open the file only after the loop below has read the last server's line.
  : >"$work/url"
  "$bin/zelk-serve" --port 0 -d "$work/words" >"$work/url" 2>"$work/serve.err" &
  server=$!
  # The address is taken once its whole line is there.
  for _ in $(seq 1200); do
    [ "$(wc -l <"$work/url")" -gt 0 ] || ! kill -0 $server 2>/dev/null && break
    sleep 0.05
  done
  url=$(head -1 "$work/url")
  if [ -z "$url" ]; then
    kill -TERM $server 2>/dev/null || true
    set +e; wait $server; local status=$?; set -e
    fail "zelk-serve did not start: status $status: $(cat "$work/serve.err")"
  fi
}
# server_state: whether the server still runs, and what it said.
server_state() {
  if kill -0 $server 2>/dev/null; then echo " (zelk-serve runs)"; else
    set +e; wait $server; local status=$?; set -e
    echo " (zelk-serve ended with status $status: $(cat "$work/serve.err"))"
  fi
}
start_server
for kind in ranked order viewer served; do
  search $kind
  [ ! -s "$work/$kind.err" ] || fail "quiet $kind: $(cat "$work/$kind.err")"
  cp "$work/$kind.out" "$work/$kind.quiet"
done
kill -TERM $server; wait $server || true

# The rewrites, until told to stop (and at most a bounded number).
(for _ in $(seq 2000); do
   [ -e "$work/stop" ] && break
   "$bin/zelk-mkindex" "$work/words" >/dev/null 2>"$work/mkindex.last" || cat "$work/mkindex.last" >>"$work/mkindex.err"
 done) &
rebuilding=$!
trap 'touch "$work/stop"; wait $rebuilding 2>/dev/null; rm -rf "$work"' EXIT
for round in $(seq "$rounds"); do
  start_server
  for kind in ranked order viewer served; do
    search $kind
    cmp -s "$work/$kind.out" "$work/$kind.quiet" ||
      fail "round $round, $kind: $(diff "$work/$kind.quiet" "$work/$kind.out" | cut -c1-300 | head -5) $(cat "$work/$kind.err")$(server_state)"
    [ ! -s "$work/$kind.err" ] || fail "round $round, $kind said: $(cat "$work/$kind.err")"
  done
  kill -TERM $server; wait $server || true
done
touch "$work/stop"
wait $rebuilding
[ ! -s "$work/mkindex.err" ] || fail "zelk-mkindex: $(sort "$work/mkindex.err" | uniq -c | head -3)"
echo "rebuild under search: all checks passed"
