#!/usr/bin/env bash
# zelk-serve's CPU per answer as instruction counts (callgrind), which a
# loaded machine does not blur: for cat, water, go, ねこ and 日本 (limit=50,
# the page's), without the answer cache and with it, the instructions of
# the whole process per request (its loops, Beast, the handler), and the
# share of the engine's search and of writing the JSON in them.
#
#   bench/serve_callgrind.sh [BUILD_DIR] [REQUESTS] [WORD...]
#
# The server runs under valgrind with its instrumentation off while it starts; it is
# switched on for REQUESTS keep-alive requests (default 200) of one word
# after 5 unmeasured ones, dumped, and switched off again. WORDs, when
# given, take the place of the five.
source "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
build=$(cd "${1:-$root/build}" && pwd)
requests=${2:-200}
words=("${@:3}")
[ ${#words[@]} -gt 0 ] || words=(cat water go ねこ 日本)
bench_need serve_callgrind "$build/zelk-serve" "$build/zelk-mkindex"
source "$root/scripts/lib.sh"
command -v callgrind_control >/dev/null || zelk_install bench >&2 || exit 1
bench_work
[ -n "${ZELK_KEEP:-}" ] && echo "serve_callgrind: keeping $work" >&2
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; [ -n "${ZELK_KEEP:-}" ] || rm -rf "$work"' EXIT
"$build/zelk-mkindex" "$work/edict" >/dev/null 2>&1

# ask URL TARGET COUNT: COUNT requests on one keep-alive connection.
ask() {
  /usr/bin/python3 - "$@" <<'PY'
import http.client, sys, urllib.parse
u = urllib.parse.urlparse(sys.argv[1])
conn = http.client.HTTPConnection(u.hostname, u.port, timeout=600)
for _ in range(int(sys.argv[3])):
    conn.request("GET", sys.argv[2])
    r = conn.getresponse()
    r.read()
    assert r.status == 200, r.status
PY
}

# The inclusive instructions of the first function (the most costly) whose
# line matches PATTERN in dump FILE. Whole output read: an early exit
# would break the pipe under pipefail.
share() {
  callgrind_annotate --inclusive=yes --threshold=100 "$1" 2>/dev/null |
    awk -v pat="$2" '$0 ~ pat && !n {gsub(/,/, "", $1); n = $1} END {print n}'
}

for mode in fresh cached; do
  args=(--cache 0)
  [ "$mode" = cached ] && args=()
  : >"$work/url"
  valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$work/cg.$mode.%p" \
    "$build/zelk-serve" -d "$work/edict" --port 0 "${args[@]}" >"$work/url" 2>"$work/err" &
  pid=$!
  for _ in $(seq 1200); do grep -q '/$' "$work/url" 2>/dev/null && break; sleep 0.1; done
  grep -q '/$' "$work/url" || { echo "serve_callgrind: zelk-serve did not start: $(cat "$work/err")" >&2; exit 1; }
  url=$(head -1 "$work/url")
  for w in "${words[@]}"; do
    q=$(/usr/bin/python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$w")
    target="/api/search?limit=50&q=$q"
    ask "$url" "$target" 5
    callgrind_control --zero "$pid" >/dev/null 2>&1
    callgrind_control --instr=on "$pid" >/dev/null 2>&1
    ask "$url" "$target" "$requests"
    callgrind_control --instr=off "$pid" >/dev/null 2>&1
    callgrind_control --dump="$mode-$w" "$pid" >/dev/null 2>&1
  done
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
done

echo "zelk-serve, instructions per request (callgrind, $requests requests a word, limit=50, whole EDICT)"
printf '%-6s %-7s %12s %12s %12s %8s %8s\n' word mode per_request engine json engine% json%
for mode in fresh cached; do
  for w in "${words[@]}"; do
    f=$(grep -l "^desc: Trigger: dump $mode-$w$" "$work"/cg.$mode.* | head -1)
    total=$(callgrind_annotate "$f" 2>/dev/null | awk '/PROGRAM TOTALS/ && !t {gsub(/,/, "", $1); t = $1} END {print t}')
    engine=$(share "$f" 'zelk::QueryEngine::Search\(')
    json=$(share "$f" 'zelk::SearchJson\(')
    awk -v w="$w" -v m="$mode" -v t="$total" -v e="${engine:-0}" -v j="${json:-0}" -v n="$requests" \
      'BEGIN {printf "%-6s %-7s %12.0f %12.0f %12.0f %7.1f%% %7.1f%%\n", w, m, t / n, e / n, (j - e) / n,
              100 * e / t, 100 * (j - e) / t}'
  done
done
echo "(json: SearchJson less the engine's search inside it; the rest is HTTP, the loops and the cache)"
