# Shared by the zelk-serve process tests (sourced, not run by CTest: the
# runner takes *.sh only).
bin=${ZELK_BINARY_DIR:?}/zelk-serve
mkindex=${ZELK_BINARY_DIR:?}/zelk-mkindex
work=$(mktemp -d)
server_pid=
cleanup() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then kill -KILL "$server_pid"; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A small dictionary in EUC-JP, with its indexes.
make_words() {
  printf '%s\n' "猫 [ねこ] /(n) (1) cat/(n) (2) shamisen/(P)/" "犬 [いぬ] /(n) dog/(P)/" \
    "食べる [たべる] /(v1,vt) to eat/(P)/" "水 [みず] /(n) water/(P)/" |
    iconv -f UTF-8 -t EUC-JP >"$work/words"
  "$mkindex" "$work/words" >/dev/null
}

# start_server ARGS...: runs zelk-serve in the background (a minute at most
# for its address, on a loaded machine), sets server_pid,
# url and port from the line it prints.
start_server() {
  # Emptied here, not by the redirection below: the background start may
  # open the file only after the loop has read the last server's address.
  : >"$work/server.out"
  "$bin" "$@" >"$work/server.out" 2>"$work/server.err" &
  server_pid=$!
  for _ in $(seq 1200); do
    [ "$(wc -l <"$work/server.out")" -gt 0 ] && break
    kill -0 "$server_pid" 2>/dev/null || fail "zelk-serve $*: ended at start: $(cat "$work/server.err")"
    sleep 0.05
  done
  url=$(head -1 "$work/server.out")
  [[ "$url" =~ ^http://127\.0\.0\.1:([0-9]+)/$ ]] ||
    fail "zelk-serve $* printed '$url', not its address: $(cat "$work/server.err")"
  port=${BASH_REMATCH[1]}
}

# stop_server: SIGTERM, then the exit status must be 0.
stop_server() {
  kill -TERM "$server_pid"
  local status=0
  wait "$server_pid" || status=$?
  server_pid=
  [ "$status" -eq 0 ] || fail "zelk-serve ended with $status after SIGTERM: $(cat "$work/server.err")"
}

# status ARGS...: the HTTP status curl gets.
status() { curl -s -o /dev/null -w '%{http_code}' "$@"; }
