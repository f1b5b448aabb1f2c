#!/usr/bin/env bash
# zelk-serve on the whole EDICT: the server's own time per /api/search
# (its Server-Timing header) for cat, water, go, ねこ and 日本, one client;
# the same words under 64 concurrent keep-alive clients with the server on
# 4 cores; the answer's round trip against a zelk-find process for the same
# word; keystroke to paint in headless Chromium; the server's peak memory.
# The server runs without its answer cache (--cache 0): every answer is
# written anew (bench/serve_floor.sh measures it with the cache, beside nginx).
#
#   bench/serve_bench.sh [BUILD_DIR] [SECONDS]
#
# BUILD_DIR (default build) must hold zelk-serve, zelk-find, zelk-mkindex
# and the load client tests/zelk-test-serve-load. Needs Debian's python3 with selenium and
# chromium-driver for the paint figures.
source "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-5}
for need in zelk-serve zelk-find zelk-mkindex tests/zelk-test-serve-load; do
  [ -x "$build/$need" ] || { echo "serve_bench: $build/$need is missing; build first" >&2; exit 1; }
done
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
cp "$edict" "$work/edict"
"$build/zelk-mkindex" "$work/edict" >/dev/null

cores=$(nproc)
bench_pins
"${pin_server[@]}" "$build/zelk-serve" -d "$work/edict" --port 0 --cache 0 >"$work/url" &
pid=$!
for _ in $(seq 200); do [ -s "$work/url" ] && break; sleep 0.05; done
url=$(head -1 "$work/url")
echo "zelk-serve on the whole EDICT at $url (server on ${pin_server[*]:-all cores}, $cores cores here, load average $(cut -d' ' -f1 /proc/loadavg))"

python3 - "$url" "$build/zelk-find" "$work/edict" "$work/find.txt" <<'PY'
import http.client, statistics, subprocess, sys, time, urllib.parse
url, find, edict, find_out = sys.argv[1], sys.argv[2], sys.argv[3], open(sys.argv[4], "w")
host, port = urllib.parse.urlparse(url).hostname, urllib.parse.urlparse(url).port
words = ["cat", "water", "go", "ねこ", "日本"]
conn = http.client.HTTPConnection(host, port)
def ask(w):
    t = time.perf_counter_ns()
    conn.request("GET", "/api/search?limit=50&q=" + urllib.parse.quote(w))
    r = conn.getresponse()
    body = r.read()
    ms = (time.perf_counter_ns() - t) / 1e6
    assert r.status == 200, (w, r.status)
    # "search;dur=A, engine;dur=B": the whole answer, the engine's part
    # (and ", cache;desc=hit" when the answer was kept from before)
    timing = dict(part.strip().split(";dur=") for part in r.getheader("Server-Timing").split(",") if ";dur=" in part)
    return ms, float(timing["search"]), float(timing["engine"]), body
def pct(v, p):
    v = sorted(v)
    return v[min(len(v) - 1, int(p * len(v)))]
print(f"{'word':6} {'server p50':>10} {'server p99':>10} {'engine p50':>10} {'trip p50':>9} {'trip p99':>9} {'zelk-find':>10} {'find/trip':>9} {'find/server':>11}")
for w in words:
    for _ in range(20):
        ask(w)
    trips, server, engine = [], [], []
    for _ in range(300):
        ms, s, e, _ = ask(w)
        trips.append(ms); server.append(s); engine.append(e)
    runs = []
    for _ in range(21):
        t = time.perf_counter_ns()
        subprocess.run([find, "-d", edict, "--color=never", "-n", "50", w], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        runs.append((time.perf_counter_ns() - t) / 1e6)
    trip, fm = statistics.median(trips), statistics.median(runs)
    find_out.write(f"{urllib.parse.quote(w)} {fm:.3f}\n")
    print(f"{w:6} {statistics.median(server):8.3f}ms {pct(server, .99):8.3f}ms {statistics.median(engine):8.3f}ms {trip:7.3f}ms "
          f"{pct(trips, .99):7.3f}ms {fm:8.2f}ms {fm / trip:8.1f}x {fm / statistics.median(server):10.1f}x")
PY

# The round trip again from a client in C++ (the one of the load test): the
# table above is through Python's http.client, which adds its own time.
echo "one keep-alive client in C++, 2 s a word (trip = request to whole answer read):"
while read -r word find_ms; do
  line=$("${pin_client[@]}" "$build/tests/zelk-test-serve-load" "$url" 2 1 "$word=$(python3 -c \
    'import sys, urllib.parse; print({"cat": "猫", "water": "水", "go": "行く", "ねこ": "猫", "日本": "日本"}[urllib.parse.unquote(sys.argv[1])])' "$word")")
  awk -v w="$(python3 -c 'import sys, urllib.parse; print(urllib.parse.unquote(sys.argv[1]))' "$word")" -v f="$find_ms" \
    '{printf "%-6s trip p50 %.3f ms, p99 %.3f ms; zelk-find %.2f ms: %.1fx\n", w, $8, $10, f, f / $8}' <<<"$line"
done <"$work/find.txt"

echo "64 concurrent keep-alive clients for ${seconds} s (client on ${pin_client[*]:-all cores}):"
"${pin_client[@]}" "$build/tests/zelk-test-serve-load" "$url" "$seconds" 64 \
  cat=猫 water=水 go=行く %E3%81%AD%E3%81%93=猫 %E6%97%A5%E6%9C%AC=日本

if /usr/bin/python3 -c 'import selenium' 2>/dev/null && command -v chromedriver >/dev/null; then
  /usr/bin/python3 "$root/bench/serve_paint.py" "$url" 3
else
  echo "keystroke-to-paint: skipped (no selenium for /usr/bin/python3, or no chromedriver)"
fi
echo "peak memory of the server: $(awk '/VmHWM/ {print $2, $3}' "/proc/$pid/status")"
kill -TERM "$pid"
wait "$pid" || true
pid=
