#!/usr/bin/env bash
# zelk-serve when the process runs short: an address nobody can read
# (standard output full, closed, or a pipe whose reader goes) ends it with
# status 2 and one line; few file descriptors: it ends at the start with a
# line, or it answers or refuses every connection without spinning; little
# memory: it ends at the start with a line, or it answers (or refuses 503)
# and stops cleanly; never a signal or an abort.
set -euo pipefail
source "$(dirname "$0")/serve_lib.bash"
make_words

# ends_with_line WHAT PATTERN: after a run into $work/err with $status.
ends_with_line() {
  [ "$status" -eq 2 ] || fail "$1: status $status, not 2: $(cat "$work/err")"
  # The note that the drawing pad is off (its model could not be mapped in
  # so little memory) may come before the line that ends the start.
  [ "$(grep -vc '^zelk-serve: no handwriting model' "$work/err")" -eq 1 ] ||
    fail "$1: not one line: $(cat "$work/err")"
  grep -q "^zelk-serve: .*$2" "$work/err" || fail "$1: $(cat "$work/err")"
}

status=0
timeout 10 "$bin" -d "$work/words" --port 0 >/dev/full 2>"$work/err" || status=$?
ends_with_line "stdout at /dev/full" "cannot print the address http://127.0.0.1:[0-9]*/: No space left on device"
status=0
timeout 10 "$bin" -d "$work/words" --port 0 >&- 2>"$work/err" || status=$?
ends_with_line "stdout closed" "cannot print the address .*: standard output is closed"
# A pipe closed at once, and one whose reader ends later without reading.
for reader in true "sleep 0.5"; do
  set +o pipefail
  timeout 10 "$bin" -d "$work/words" --port 0 2>"$work/err" | $reader
  status=${PIPESTATUS[0]}
  set -o pipefail
  ends_with_line "a pipe to '$reader'" "\(cannot print the address .*: Broken pipe\|standard output was closed before the address .* was read\)"
done
# A reader that reads the address and goes: the server was told, and serves.
mkfifo "$work/fifo"
"$bin" -d "$work/words" --port 0 >"$work/fifo" 2>"$work/err" &
server_pid=$!
url=$(head -1 "$work/fifo")
sleep 0.5
[ "$(status "${url}api/search?q=cat" || true)" = 200 ] || fail "after its address was read from a pipe: $(cat "$work/err")"
stop_server

# with_descriptors N COMMAND...: runs COMMAND with at most N descriptors
# and none open but 0 to 2 (the test runner may leave others open).
with_descriptors() {
  local n=$1 fd; shift
  for fd in $(ls /proc/$BASHPID/fd); do
    [ "$fd" -gt 2 ] && eval "exec $fd>&-"
  done
  ulimit -n "$n"
  exec "$@"
}

# with_memory MB COMMAND...: runs COMMAND with at most MB of address space.
with_memory() {
  ulimit -v $(($1 * 1024))
  shift
  exec "$@"
}

# started COMMAND...: runs COMMAND (a zelk-serve) in the background; true
# once it has printed its address (server_pid and url set), false when it
# ended first (status set).
started() {
  # Emptied first: the background start may open the file only after the
  # loop below has read the last server's address from it.
  : >"$work/out"
  "$@" >"$work/out" 2>"$work/err" &
  server_pid=$!
  for _ in $(seq 1200); do
    [ "$(wc -l <"$work/out")" -gt 0 ] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ -s "$work/out" ]; then
    url=$(head -1 "$work/out")
    return 0
  fi
  kill -0 "$server_pid" 2>/dev/null && fail "$*: neither started nor ended in 60 s: $(cat "$work/err")"
  status=0
  wait "$server_pid" || status=$?
  server_pid=
  return 1
}

# cpu_ticks PID: the process's user and system time so far, in ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# A sanitizer build cannot run short of memory or descriptors: its shadow
# memory alone is larger than the limits, and its checks need descriptors
# of their own (they report false faults without them).
sanitized=
# (The list is read whole: grep -q would end the pipe early, and under
# pipefail ldd's broken pipe would hide the match.)
libs=$(ldd "$bin")
if grep -q -E 'libasan|libubsan' <<<"$libs"; then sanitized=1; fi

# Few descriptors. Each limit either ends the start with one line, or gives
# a server that answers 200 or refuses 503 (with its headers) every one of
# a burst of connections, and stays idle while they wait.
came_up=0
for n in 4 6 8 9 12 16; do
  [ -z "$sanitized" ] || break
  if ! started with_descriptors "$n" "$bin" -d "$work/words" --port 0; then
    ends_with_line "ulimit -n $n" "Too many open files"
    continue
  fi
  came_up=$((came_up + 1))
  port=${url##*:}
  port=${port%/}
  before=$(cpu_ticks "$server_pid")
  /usr/bin/python3 - "$port" "$n" <<'PY' || fail "ulimit -n $n: $(cat "$work/err")"
import socket, sys, time
port, n = int(sys.argv[1]), sys.argv[2]
# Connections held open use up what descriptors there are; the ones after
# them must still hear something, at once.
held = [socket.create_connection(("127.0.0.1", port)) for _ in range(8)]
time.sleep(0.2)
for i in range(6):
    s = socket.create_connection(("127.0.0.1", port))
    s.settimeout(10)
    s.sendall(b"GET /api/search?q=cat HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
    got = b""
    try:
        while chunk := s.recv(65536):
            got += chunk
    except socket.timeout:
        sys.exit(f"ulimit -n {n}: connection {i} waited 10 s for an answer")
    first = got.split(b"\r\n")[0]
    if first not in (b"HTTP/1.1 200 OK", b"HTTP/1.1 503 Service Unavailable"):
        sys.exit(f"ulimit -n {n}: connection {i}: {first!r}")
    if b"\r\nContent-Security-Policy: default-src 'none'" not in got:
        sys.exit(f"ulimit -n {n}: connection {i}: not our headers: {got[:300]!r}")
    s.close()
time.sleep(0.8)  # the held ones still waiting: the server must not spin
PY
  ticks=$(( $(cpu_ticks "$server_pid") - before ))
  # A second of which a quarter would be a busy loop's.
  [ "$ticks" -lt 25 ] || fail "ulimit -n $n: $ticks ticks of processor time while connections waited"
  stop_server
done
[ -n "$sanitized" ] || [ "$came_up" -gt 0 ] || fail "no descriptor limit up to 16 let the server start"

# Little memory: each limit ends the start with one line, or serves (a
# request may be refused 503 when memory runs out) and stops with status 0.
if [ -n "$sanitized" ]; then
  echo "serve_limits: the descriptor and memory sweeps skipped in a sanitizer build"
else
  # On the whole EDICT when it is installed: its answers are large enough
  # for a search to run out where the start did not.
  dict=$work/words
  if [ -r /usr/share/edict/edict ]; then
    cp /usr/share/edict/edict "$work/edict"
    "$mkindex" "$work/edict" >/dev/null 2>&1
    dict=$work/edict
  fi
  for mb in 16 32 48 56 65 90 130 200; do
    if ! started with_memory "$mb" "$bin" -d "$dict" --port 0; then
      ends_with_line "ulimit -v ${mb} MB" "\(out of memory\|cannot start: \)"
      continue
    fi
    # A large answer, then a small one: each answered or refused, and the
    # server still there for the next.
    for ask in "api/search?q=a&limit=1000" "api/search?q=cat"; do
      code=$(status -m 20 "$url$ask" || true)  # 000 when nothing came
      [ "$code" = 200 ] || [ "$code" = 503 ] || fail "ulimit -v ${mb} MB: $ask got $code: $(cat "$work/err")"
    done
    stop_server
  done
fi
echo "serve_limits: ok"
