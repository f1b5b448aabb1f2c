#!/usr/bin/env bash
# zelk-serve's start and stop: one line and status 2 for a busy port, a
# missing dictionary or index, a bad argument; the address printed; the
# warning off loopback; SIGTERM, SIGINT and SIGHUP finish the request in flight
# and exit 0; the files changed under a running server change nothing.
set -euo pipefail
source "$(dirname "$0")/serve_lib.bash"
make_words

# start_fails WHAT PATTERN ARGS...: status 2 and one line on standard error.
start_fails() {
  local what=$1 pattern=$2; shift 2
  local status=0
  timeout 10 "$bin" "$@" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq 2 ] || fail "$what: status $status, not 2"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$what: not one line: $(cat "$work/err")"
  grep -q "^zelk-serve: .*$pattern" "$work/err" || fail "$what: $(cat "$work/err")"
  [ ! -s "$work/out" ] || fail "$what: printed $(cat "$work/out")"
}
start_fails "missing dictionary" "$work/none: No such file or directory" -d "$work/none" --port 0
cp "$work/words" "$work/noindex"
start_fails "missing index" "no query index of $work/noindex; run zelk-mkindex" -d "$work/noindex" --port 0
printf 'x /y/\n' >>"$work/noindex"
cp "$work/words.zkq" "$work/noindex.zkq"
start_fails "stale index" "stale query index" -d "$work/noindex" --port 0
start_fails "bad option" "unknown option '--frobnicate'" -d "$work/words" --frobnicate
start_fails "bad port" "--port takes a number from 0 to 65535, not '70000'" -d "$work/words" --port 70000
start_fails "bad address" "--listen takes an IP address, not 'nowhere'" -d "$work/words" --listen nowhere
start_fails "unreadable KANJIDIC" "$work/nokanji" -d "$work/words" --port 0 --kanjidic "$work/nokanji"
"$bin" --help | grep -q '^Usage: zelk-serve' || fail "--help"

# --build makes the missing index in memory.
start_server -d "$work/noindex" --port 0 --build
[ "$(curl -s "${url}api/search?q=cat" | grep -o '"headword":"[^"]*"' | head -1)" = '"headword":"猫"' ] ||
  fail "--build: no cat"
stop_server

# A busy port.
start_server -d "$work/words" --port 0
start_fails "busy port" "cannot listen on 127.0.0.1 port $port: Address already in use" -d "$work/words" --port "$port"

# Files changed under the running server: cut short, changed in place,
# replaced by another; it answers as before, from its own copy.
before=$(curl -s "${url}api/search?q=water")
grep -q '"headword":"水"' <<<"$before" || fail "water: $before"
truncate -s 10 "$work/words"
truncate -s 0 "$work/words.zkq"
[ "$(curl -s "${url}api/search?q=water")" = "$before" ] || fail "after the files were cut short"
printf 'garbage\n' >"$work/other"
mv "$work/other" "$work/words"
[ "$(curl -s "${url}api/search?q=water")" = "$before" ] || fail "after the file was replaced"
kill -0 "$server_pid" || fail "the server ended when its files changed"

# SIGTERM (SIGINT, SIGHUP) with a request in flight: its head is half sent when the signal
# comes; the server waits for the rest, answers it, and ends with status 0.
for sig in TERM INT HUP; do
  # On a loaded machine the new server may print its address a moment
  # before it takes connections.
  for _ in $(seq 50); do
    exec 3<>"/dev/tcp/127.0.0.1/$port" 2>/dev/null && break
    sleep 0.1
  done
  printf 'GET /api/search?q=cat HTTP/1.1\r\nHost: 127.0.0.1\r\n' >&3
  sleep 0.2
  kill -"$sig" "$server_pid"
  # Soon no new connection is taken (curl: 7, cannot connect), while the
  # request in flight keeps the server running.
  refused=
  for _ in $(seq 50); do
    code=0
    curl -s -m 1 -o /dev/null "${url}" || code=$?
    [ "$code" -eq 7 ] && { refused=1; break; }
    sleep 0.1
  done
  [ -n "$refused" ] || fail "SIG$sig: new connections were still served after 5 s"
  kill -0 "$server_pid" 2>/dev/null || fail "SIG$sig: ended with a request in flight"
  printf '\r\n' >&3
  answer=$(timeout 5 cat <&3 | tr -d '\r')
  exec 3<&-
  grep -q '^HTTP/1.1 200 OK$' <<<"$answer" || fail "SIG$sig: the request in flight got: $(head -1 <<<"$answer")"
  grep -q '"headword":"猫"' <<<"$answer" || fail "SIG$sig: the answer in flight: $(tail -1 <<<"$answer" | head -c 200)"
  grep -q '^Connection: close$' <<<"$answer" || fail "SIG$sig: the answer did not close the connection"
  status=0
  wait "$server_pid" || status=$?
  server_pid=
  [ "$status" -eq 0 ] || fail "SIG$sig: status $status"
  [ "$sig" = HUP ] && break
  make_words
  start_server -d "$work/words" --port 0
done

# A signal as soon as the address is printed (the server may not be
# listening for it yet) still ends it, with status 0.
for _ in 1 2 3; do
  start_server -d "$work/words" --port 0
  kill -TERM "$server_pid"
  status=0
  timeout 10 tail --pid="$server_pid" -f /dev/null || fail "SIGTERM at start: still running after 10 s"
  wait "$server_pid" || status=$?
  server_pid=
  [ "$status" -eq 0 ] || fail "SIGTERM at start: status $status"
done

# Off loopback: a warning line, and the address printed as given.
status=0
: >"$work/out"  # not an earlier run's lines, read before this start opens the file
"$bin" -d "$work/words" --port 0 --listen 0.0.0.0 >"$work/out" 2>"$work/err" &
server_pid=$!
for _ in $(seq 100); do [ "$(wc -l <"$work/out")" -gt 0 ] && break; sleep 0.05; done
grep -q '^http://0\.0\.0\.0:[0-9]*/$' "$work/out" || fail "--listen 0.0.0.0 printed $(cat "$work/out")"
grep -q '^zelk-serve: warning: listening on 0.0.0.0' "$work/err" || fail "no warning: $(cat "$work/err")"
stop_server
echo "serve_start_stop: ok"
