#!/usr/bin/env bash
# A bounded load on loopback: 64 clients at once, each on a keep-alive
# connection, for 2 seconds; every answer must be right, none an error,
# and the server must stop cleanly afterwards.
set -euo pipefail
source "$(dirname "$0")/serve_lib.bash"
make_words
start_server -d "$work/words" --port 0
"${ZELK_BINARY_DIR}/tests/zelk-test-serve-load" "$url" 2 64 \
  cat=猫 dog=犬 taberu=食べる %E3%81%9F%E3%81%B9%E3%81%9F=食べる water=水 >"$work/load" 2>&1 ||
  fail "load: $(cat "$work/load")"
read -r _ requests _ errors _ <"$work/load"
[ "$errors" -eq 0 ] && [ "$requests" -gt 64 ] || fail "load: $(cat "$work/load")"
stop_server
echo "serve_load: $(cat "$work/load")"
