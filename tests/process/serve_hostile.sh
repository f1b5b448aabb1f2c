#!/usr/bin/env bash
# zelk-serve against hostile and odd request heads, byte by byte on one
# connection each: a head the parser rejects gets one answer with the
# server's headers and the connection closes (what followed it is never
# answered as a request); Range and conditional headers change no API
# answer; the Host is checked exactly; an encoded slash reaches no route;
# request lines about the limit get the server's headers.
set -euo pipefail
source "$(dirname "$0")/serve_lib.bash"
make_words
start_server -d "$work/words" --port 0

/usr/bin/python3 - "$port" <<'PY' || fail "hostile heads"
import socket, sys

port = int(sys.argv[1])
H = "Host: 127.0.0.1\r\n"

def answers(data, wait=5.0):
    """Sends data on a new connection; returns (answers, closed): each
    answer as (status, headers, body), and whether the server closed."""
    s = socket.create_connection(("127.0.0.1", port))
    s.settimeout(wait)
    s.sendall(data)
    got, closed = b"", False
    try:
        while True:
            chunk = s.recv(1 << 16)
            if not chunk:
                closed = True
                break
            got += chunk
    except socket.timeout:
        pass
    except ConnectionResetError:
        closed = True
    s.close()
    out = []
    while got:
        head, sep, rest = got.partition(b"\r\n\r\n")
        if not sep:
            sys.exit(f"a cut answer: {got[:200]!r}")
        lines = head.decode("latin-1").split("\r\n")
        status = int(lines[0].split(" ")[1])
        headers = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            headers.setdefault(name.strip().lower(), []).append(value.strip())
        n = int(headers.get("content-length", ["0"])[0])
        out.append((status, headers, rest[:n]))
        got = rest[n:]
    return out, closed

def ours(what, headers):
    policy = headers.get("content-security-policy", [""])[0]
    if not policy.startswith("default-src 'none'"):
        sys.exit(f"{what}: no policy of ours: {headers}")
    if headers.get("x-content-type-options") != ["nosniff"]:
        sys.exit(f"{what}: no nosniff: {headers}")

last = "GET / HTTP/1.1\r\n" + H + "Connection: close\r\n\r\n"

def expect(what, data, status, closes, count=1):
    """count answers to data, the first with status; closes: the server
    closes after them. Otherwise a last request that asks to close is sent
    after data and must be answered too (the connection stayed open)."""
    if not closes:
        data += last
        count += 1
    got, closed = answers(data.encode("latin-1"))
    if len(got) != count:
        sys.exit(f"{what}: {len(got)} answers, not {count}: {[g[0] for g in got]}")
    if got[0][0] != status:
        sys.exit(f"{what}: status {got[0][0]}, not {status}")
    for _, headers, _ in got:
        ours(what, headers)
    if not closed:
        sys.exit(f"{what}: the connection stayed open")
    if got[-1][1].get("connection") != ["close"]:
        sys.exit(f"{what}: closed without saying so: {got[-1][1]}")
    return got

after = "GET /api/search?q=dog HTTP/1.1\r\n" + H + "\r\n"
# Heads the parser rejects, each with a second request behind it that must
# never be answered.
rejected = {
    "a version it cannot read": "GET / HTTP/9\r\n" + H + "\r\n",
    "a header line without a colon": "GET / HTTP/1.1\r\n" + H + "No colon\r\n\r\n",
    "two lengths (smuggling)": "GET / HTTP/1.1\r\n" + H + "Content-Length: 5\r\nContent-Length: 6\r\n\r\n",
    "length and chunks (smuggling)": "GET / HTTP/1.1\r\n" + H + "Transfer-Encoding: chunked\r\nContent-Length: 4\r\n\r\n",
    "a second Host": "GET / HTTP/1.1\r\n" + H + "Host: attacker.example\r\n\r\n",
    "the same Host twice": "GET / HTTP/1.1\r\n" + H + H + "\r\n",
    "a NUL in Host": "GET / HTTP/1.1\r\nHost: 127.0.0.1\0.attacker.example\r\n\r\n",
    "a space in the target": "GET /a b HTTP/1.1\r\n" + H + "\r\n",
}
for what, head in rejected.items():
    expect(what, head + after, 400, closes=True)

# A request line of 8,191 and 8,192 bytes is read (404: no such page) and
# the connection kept; 8,193 is 414 and closed. One more request follows
# each on the same connection.
for length, status, closes, count in ((8191, 404, False, 2), (8192, 404, False, 2), (8193, 414, True, 1)):
    target = "/" + "a" * (length - len("GET / HTTP/1.1"))
    line = "GET " + target + " HTTP/1.1"
    assert len(line) == length
    expect(f"a request line of {length} bytes", line + "\r\n" + H + "\r\n" + after, status, closes, count)

# Range and conditional headers: the API's answer is 200 and whole, byte
# for byte the answer without them.
plain = expect("a search", "GET /api/search?q=cat HTTP/1.1\r\n" + H + "\r\n", 200, closes=False)[0][2]
if b'"headword":"\xe7\x8c\xab"' not in plain:
    sys.exit(f"cat: {plain[:200]!r}")
conditional = {
    "2,000 ranges": "Range: bytes=" + ",".join(["0-"] * 2000) + "\r\n",
    "a range": "Range: bytes=0-10\r\n",
    "a malformed range": "Range: bytes=x-y\r\n",
    "a range of another unit": "Range: lines=1-2\r\n",
    "If-Range": "If-Range: \"x\"\r\nRange: bytes=0-1\r\n",
    "If-None-Match *": "If-None-Match: *\r\n",
    "If-Modified-Since": "If-Modified-Since: Thu, 01 Jan 2099 00:00:00 GMT\r\n",
    "If-Match": "If-Match: \"nothing\"\r\n",
}
for what, header in conditional.items():
    got = expect(what, "GET /api/search?q=cat HTTP/1.1\r\n" + H + header + "\r\n", 200, closes=False)
    status, headers, body = got[0]
    if body != plain or "content-range" in headers:
        sys.exit(f"{what}: not the whole answer ({len(body)} bytes of {len(plain)}): {headers}")
# The page with a malformed range: the page, whole, with our headers.
page = expect("the page", "GET / HTTP/1.1\r\n" + H + "\r\n", 200, closes=False)[0][2]
got = expect("the page with a bad range", "GET / HTTP/1.1\r\n" + H + "Range: bytes=-x\r\n\r\n", 200, closes=False)
if got[0][2] != page:
    sys.exit("the page with a bad range: not the page")

# An encoded slash parts no path.
for target in ("/api%2fsearch?q=cat", "/api%2Fsearch?q=cat", "/api%2Fkanji?c=%E7%8C%AB", "%2Fapi/search?q=cat"):
    expect(target, "GET " + target + " HTTP/1.1\r\n" + H + "\r\n", 404, closes=False)
print("hostile heads: ok")
PY
kill -0 "$server_pid" || fail "the server ended"
stop_server
echo "serve_hostile: ok"
