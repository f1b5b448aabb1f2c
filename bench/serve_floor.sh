#!/usr/bin/env bash
# zelk-serve beside its floor: nginx (Debian's nginx-light) serving, as a
# static file, the very answer zelk-serve gives, on the same 4 cores.
#
#   bench/serve_floor.sh [BUILD_DIR] [SECONDS] [ROUNDS]
#
# For cat, water, go, ねこ and 日本 (the page's limit=50), three servers:
# zelk-serve with its answer cache, zelk-serve with --cache 0 (every answer
# written anew), and nginx; all pinned to cores 0-3 (when the machine has
# at least 6), the clients to the others.
#   - one keep-alive client (tests/zelk-test-serve-load, C++): the median
#     round trip, interleaved over ROUNDS rounds (default 5) of 1 s each
#     per word and server; the figure is the median of the rounds' medians;
#   - 64 keep-alive clients (wrk, 4 threads, SECONDS each, default 5):
#     requests/s, p50 and p99 latency (beside the mean, 64 / requests/s), errors (socket errors and non-2xx answers).
# The goals: round trip within 2x nginx's; under load at least a third of
# nginx's requests/s, no errors, p99 under 5 ms.
source "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-5}
rounds=${3:-5}
client="$build/tests/zelk-test-serve-load"
bench_need serve_floor "$build/zelk-serve" "$build/zelk-mkindex" "$client"
source "$root/scripts/lib.sh"
zelk_install bench >&2 || exit 1
nginx=$(command -v nginx || echo /usr/sbin/nginx)

bench_work
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"' EXIT
"$build/zelk-mkindex" "$work/edict" >/dev/null

cores=$(nproc)
bench_pins

# start_zelk NAME ARGS...: a zelk-serve on a free port; sets url_NAME.
start_zelk() {
  local name=$1; shift
  "${pin_server[@]}" "$build/zelk-serve" -d "$work/edict" --port 0 "$@" >"$work/$name.url" 2>"$work/$name.err" &
  pids+=($!)
  for _ in $(seq 200); do [ -s "$work/$name.url" ] && break; sleep 0.05; done
  [ -s "$work/$name.url" ] || { echo "serve_floor: zelk-serve $*: $(cat "$work/$name.err")" >&2; exit 1; }
  printf -v "url_$name" '%s' "$(head -1 "$work/$name.url")"
}
start_zelk cached
start_zelk fresh --cache 0

# The answers, as files of the same bytes for nginx.
words=(cat water go ねこ 日本)
declare -A headword=([cat]=猫 [water]=水 [go]=行く [ねこ]=猫 [日本]=日本)
declare -A target
mkdir -m 755 "$work/www"
chmod 755 "$work"
i=0
for w in "${words[@]}"; do
  q=$(/usr/bin/python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$w")
  target[$w]="/api/search?limit=50&q=$q"
  curl -s -o "$work/www/a$i.json" "${url_fresh%/}${target[$w]}"
  i=$((i + 1))
done

port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$work/nginx.conf" <<EOF
worker_processes 4;
daemon off;
pid $work/nginx.pid;
error_log $work/nginx.err;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  tcp_nodelay on;
  keepalive_requests 1000000;
  keepalive_timeout 60;
  default_type application/json;
  server { listen 127.0.0.1:$port; root $work/www; }
}
EOF
"${pin_server[@]}" "$nginx" -e "$work/nginx.err" -p "$work" -c "$work/nginx.conf" &
pids+=($!)
url_nginx="http://127.0.0.1:$port/"
for _ in $(seq 100); do curl -s -o /dev/null "${url_nginx}a0.json" && break; sleep 0.05; done

# Checked first: each server gives each word's answer, byte for byte alike.
i=0
for w in "${words[@]}"; do
  a=$(curl -s "${url_cached%/}${target[$w]}" | sha1sum)
  b=$(curl -s "${url_cached%/}${target[$w]}" | sha1sum)
  c=$(curl -s "${url_nginx}a$i.json" | sha1sum)
  [ "$a" = "$b" ] && [ "$a" = "$c" ] || { echo "serve_floor: $w: the answers differ" >&2; exit 1; }
  i=$((i + 1))
done

echo "zelk-serve and nginx on the whole EDICT (servers on ${pin_server[*]:-all cores}, clients on ${pin_client[*]:-all cores}; $cores cores, load average $(cut -d' ' -f1 /proc/loadavg))"
echo "one keep-alive client, median round trip in ms (median of $rounds interleaved rounds of 1 s):"
printf '%-6s %6s %10s %10s %8s %8s %8s\n' word bytes cached fresh nginx cached/n fresh/n
declare -A trips
for ((r = 0; r < rounds; r++)); do
  i=0
  for w in "${words[@]}"; do
    for s in cached fresh nginx; do
      if [ "$s" = nginx ]; then u=$url_nginx ask="/a$i.json=${headword[$w]}"; else
        u_var="url_$s"; u=${!u_var}; ask="${target[$w]}=${headword[$w]}"; fi
      line=$("${pin_client[@]}" "$client" "$u" 1 1 "$ask")
      trips[$w.$s]+="$(awk '{print $8}' <<<"$line") "
    done
    i=$((i + 1))
  done
done
median() { tr ' ' '\n' | grep . | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
i=0
for w in "${words[@]}"; do
  c=$(median <<<"${trips[$w.cached]}") f=$(median <<<"${trips[$w.fresh]}") n=$(median <<<"${trips[$w.nginx]}")
  awk -v w="$w" -v b="$(stat -c %s "$work/www/a$i.json")" -v c="$c" -v f="$f" -v n="$n" \
    'BEGIN {printf "%-6s %6d %10.3f %10.3f %8.3f %7.2fx %7.2fx\n", w, b, c, f, n, c / n, f / n}'
  i=$((i + 1))
done

# wrk's figures: requests/s, p50 and p99 in ms, errors.
wrk_line() {
  "${pin_client[@]}" wrk -t4 -c64 -d"${seconds}s" --latency "$1" >"$work/wrk.out" 2>&1 || true
  awk '
    function ms(v,  unit) {unit = v; sub(/[0-9.]+/, "", unit); sub(/[a-z]+$/, "", v);
                           return unit == "us" ? v / 1000 : unit == "s" ? v * 1000 : v}
    /Requests\/sec:/ {rps = $2}
    $1 == "50%" {p50 = ms($2)}
    $1 == "99%" {p99 = ms($2)}
    /Socket errors:/ {gsub(/,/, ""); errors += $4 + $6 + $8 + $10}
    /Non-2xx/ {errors += $NF}
    END {printf "%.0f %.3f %.3f %d\n", rps, p50, p99, errors}' "$work/wrk.out"
}
# Under a closed loop of 64 clients a request waits for the ones before it
# (Little's law: the mean time is 64 / requests per second), so the p50
# and p99 are given beside that mean.
echo "64 keep-alive clients (wrk, 4 threads, ${seconds} s a run; times in ms; mean = 64 / rps):"
printf '%-6s %-6s %10s %8s %8s %8s %6s %9s\n' word server req/s mean p50 p99 err rps/nginx
i=0
for w in "${words[@]}"; do
  q=${target[$w]}
  read -r nr np5 np ne < <(wrk_line "${url_nginx}a$i.json")
  read -r cr cp5 cp ce < <(wrk_line "${url_cached%/}$q")
  read -r fr fp5 fp fe < <(wrk_line "${url_fresh%/}$q")
  for row in "nginx $nr $np5 $np $ne" "cached $cr $cp5 $cp $ce" "fresh $fr $fp5 $fp $fe"; do
    read -r s r p5 p e <<<"$row"
    awk -v w="$w" -v s="$s" -v r="$r" -v p5="$p5" -v p="$p" -v e="$e" -v n="$nr" \
      'BEGIN {printf "%-6s %-6s %10d %8.3f %8.3f %8.3f %6d %8.2fx\n", w, s, r, (r > 0 ? 64000 / r : 0), p5, p, e, (n > 0 ? r / n : 0)}'
  done
  i=$((i + 1))
done
# The same load through the project's own client, which checks every answer.
echo "64 keep-alive clients through the checking client, all five words, ${seconds} s (cached):"
asks=()
for w in "${words[@]}"; do asks+=("${target[$w]}=${headword[$w]}"); done
"${pin_client[@]}" "$client" "$url_cached" "$seconds" 64 "${asks[@]}"
echo "peak memory: cached $(awk '/VmHWM/ {print $2, $3}' "/proc/${pids[0]}/status"), fresh $(awk '/VmHWM/ {print $2, $3}' "/proc/${pids[1]}/status")"
