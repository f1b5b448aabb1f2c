#!/usr/bin/env bash
# zelk-serve over loopback: the statuses of bad methods, a bad Host, long
# queries, request lines and headers, traversal and bad encoding; the
# headers of its answers; a slow head; more connections than its cap.
set -euo pipefail
source "$(dirname "$0")/serve_lib.bash"
make_words
start_server -d "$work/words" --port 0

expect() {  # expect STATUS WHAT CURL-ARGS...
  local want=$1 what=$2; shift 2
  local got
  got=$(status "$@")
  [ "$got" = "$want" ] || fail "$what: status $got, not $want"
}
long=$(head -c 9000 /dev/zero | tr '\0' a)
q257=$(head -c 257 /dev/zero | tr '\0' a)
expect 200 "the page" "$url"
expect 200 "a search" "${url}api/search?q=cat"
expect 200 "HEAD" -I "$url"
for m in POST PUT DELETE OPTIONS PATCH TRACE BREW; do expect 405 "$m" -X "$m" "$url"; done
expect 405 "a POST with a body" -d 'q=cat' "${url}api/search"
head -c 200000 /dev/zero | tr '\0' a >"$work/big"
expect 405 "a POST with a large body" --data-binary @"$work/big" "${url}api/search"
expect 403 "another Host" -H "Host: attacker.example:$port" "$url"
expect 403 "another port in Host" -H "Host: 127.0.0.1:1" "${url}api/search?q=cat"
expect 200 "Host localhost" -H "Host: localhost:$port" "$url"
expect 400 "a query over 256 characters" "${url}api/search?q=$q257"
expect 414 "a request line over 8 KiB" "${url}api/search?q=$long"
expect 431 "headers over 8 KiB" -H "X-Fill: $long" "$url"
expect 404 "/../" --path-as-is "${url}../../etc/passwd"
expect 404 "encoded traversal" --path-as-is "${url}%2e%2e/%2e%2e/etc/passwd"
expect 404 "another path" "${url}etc/passwd"
expect 400 "bad UTF-8" "${url}api/search?q=%ff%fe"
expect 400 "bad percent-encoding" "${url}api/search?q=%zz"

# The answer itself, and its headers.
curl -s -D "$work/headers" -o "$work/body" "${url}api/search?q=cat"
grep -q '"headword":"猫"' "$work/body" || fail "cat: $(head -c 300 "$work/body")"
grep -qi '^Content-Type: application/json' "$work/headers" || fail "no JSON type: $(cat "$work/headers")"
grep -qi "^Content-Security-Policy: default-src 'none'; script-src 'self'" "$work/headers" || fail "no policy"
grep -qi '^X-Content-Type-Options: nosniff' "$work/headers" || fail "no nosniff"
grep -qi '^Cache-Control: no-store' "$work/headers" || fail "API answers may be cached"
! grep -qi '^Content-Encoding' <(curl -s -D - -o /dev/null -H 'Accept-Encoding: gzip, br' "${url}api/search?q=cat") ||
  fail "an answer was compressed"
[ -z "$(curl -s -I "$url" | tr -d '\r' | sed -n '/^$/,$p' | tr -d '\n')" ] || fail "HEAD has a body"

# An answer kept by the cache (from its second ask) is sent from where it
# is kept: the same bytes as when it was written, and a HEAD of it gives
# its length and no body.
kept_url="${url}api/search?q=cat&limit=3"
curl -s -o "$work/written" "$kept_url"
curl -s -o /dev/null "$kept_url"
curl -s -D "$work/kept_headers" -o "$work/kept" "$kept_url"
tr -d '\r' <"$work/kept_headers" | grep -qi '^Server-Timing:.*cache;desc=hit' || fail "the third ask was not kept: $(cat "$work/kept_headers")"
cmp -s "$work/written" "$work/kept" || fail "the kept answer differs from the one written"
curl -s -I "$kept_url" | tr -d '\r' >"$work/kept_head"
grep -qi "^Content-Length: $(stat -c %s "$work/written")\$" "$work/kept_head" || fail "HEAD of a kept answer: $(cat "$work/kept_head")"

# Two requests in one write, on one connection: both answered, in order.
exec 3<>"/dev/tcp/127.0.0.1/$port"
printf 'GET /api/search?q=cat HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\nGET /api/search?q=dog HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n' >&3
both=$(timeout 5 cat <&3 | grep -ao '"headword":"[^"]*"' | tr '\n' ' ')
exec 3<&-
[ "$both" = '"headword":"猫" "headword":"犬" ' ] || fail "pipelined requests: $both"

# A head that comes slower than 5 s is dropped: 408, and the connection closed.
trap '' PIPE  # the write after the server has closed fails, not the script
exec 3<>"/dev/tcp/127.0.0.1/$port"
start=$(date +%s%N)
printf 'GET / HTTP/1.1\r\n' >&3
for _ in 1 2 3 4 5 6; do sleep 1; printf 'X-Drip: a\r\n' >&3 2>/dev/null || break; done
answer=$(timeout 5 cat <&3 | head -1 | tr -d '\r')
exec 3<&-
took=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$answer" = "HTTP/1.1 408 Request Timeout" ] || fail "slow head: '$answer'"
# Not before 5 s; and well before the 11 s a deadline set again by every
# header line would take (5 s after the last drip), however loaded the machine.
[ "$took" -ge 4900 ] && [ "$took" -lt 10500 ] || fail "slow head dropped after $took ms"

# More connections than the cap: the one too many is answered 503 at once,
# the server goes on, and answers again when they are gone.
/usr/bin/python3 - "$port" <<'PY' || fail "connection cap"
import socket, sys, time
port = int(sys.argv[1])
held = []
for i in range(128):
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall(b"GET / HTTP/1.1\r\n")  # a head begun, not ended: the connection is busy
    held.append(s)
time.sleep(0.3)
extra = socket.create_connection(("127.0.0.1", port))
extra.settimeout(3)
extra.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
first = extra.recv(100).split(b"\r\n")[0]
if first != b"HTTP/1.1 503 Service Unavailable":
    sys.exit(f"connection 129: {first!r}")
for s in held:
    s.close()
time.sleep(0.3)
ok = socket.create_connection(("127.0.0.1", port))
ok.settimeout(3)
ok.sendall(b"GET /api/search?q=cat HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
first = ok.recv(100).split(b"\r\n")[0]
if first != b"HTTP/1.1 200 OK":
    sys.exit(f"after the cap: {first!r}")
PY
kill -0 "$server_pid" || fail "the server ended"
stop_server
echo "serve_http: ok"
