#!/usr/bin/env bash
# Under an address-space limit (ulimit -v) from 16 MB to 200 MB, every
# program ends as it would on any failure: status 0, 1 or 2 and a line
# saying why (or its ordinary output), never a signal or an abort; a check
# that runs out of memory never calls a sound index stale.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
bin=${ZELK_BINARY_DIR:?}
data=${ZELK_DATA_DIR:?}
need_fonts
# A sanitizer's runtime reserves far more address space than any limit here.
libs=$(ldd "$bin/zelk-find")  # read whole: grep -q on the pipe could break it
if grep -q 'libasan' <<<"$libs"; then echo "skipped: sanitizer build"; exit 0; fi

cp "$data/mirdo" "$work/words"
"$bin/zelk-mkindex" "$work/words" >/dev/null
rm -f "$work/.words.zkx.checked"  # the full check runs, under the limit
cp "$data/mirdo" "$work/bare"    # no index at all: built in memory

# limited MB COMMAND...: runs it under the limit, with its status in $status.
limited() {
  local mb=$1; shift
  set +e
  (ulimit -v $((mb * 1024)); exec "$@") >"$work/out" 2>"$work/err" </dev/null
  status=$?
  set -e
}
check() {  # WHAT MB
  case $status in 0|1|2) ;; *) fail "$1 under $2 MB: status $status: $(head -c 300 "$work/err")" ;; esac
  [ -s "$work/out" ] || [ -s "$work/err" ] || fail "$1 under $2 MB: status $status and not a line"
  grep -q "terminate called\|Aborted\|AddressSanitizer" "$work/err" && fail "$1 under $2 MB: $(head -c 300 "$work/err")"
  if grep -q "stale index" "$work/err"; then fail "$1 under $2 MB called a sound index stale"; fi
  return 0
}

for mb in 16 30 40 65 100 200; do
  limited $mb "$bin/zelk-find" -d "$work/words" cat; check "zelk-find" $mb
  limited $mb "$bin/zelk-find" -d "$work/bare" --build -c cat; check "zelk-find --build" $mb
  limited $mb "$bin/zelk-find" -d "$work/words" --index-order cat; check "zelk-find --index-order" $mb
  rm -f "$work/.words.zkx.checked"
  cp "$work/words" "$work/fresh"
  limited $mb "$bin/zelk-mkindex" "$work/fresh"; check "zelk-mkindex" $mb
  set +e
  printf 'cat\rq' | (ulimit -v $((mb * 1024)); ZELK_SCREEN=headless MURVRC="$data" exec "$bin/zelk" "$work/words") >"$work/out" 2>"$work/err"
  status=$?
  set -e
  check "the viewer" $mb
  rm -f "$work/.words.zkx.checked"
  # zelk-serve: at start it serves or says why it cannot.
  set +e
  : >"$work/out"  # not the viewer's lines, read before the server's start opens the file
  (ulimit -v $((mb * 1024)); exec timeout 5 "$bin/zelk-serve" --port 0 -d "$work/words") >"$work/out" 2>"$work/err" </dev/null &
  pid=$!
  for _ in $(seq 50); do [ "$(wc -l <"$work/out")" -gt 0 ] || ! kill -0 $pid 2>/dev/null && break; sleep 0.1; done
  if [ -s "$work/out" ]; then
    url=$(head -1 "$work/out")
    /usr/bin/python3 - "$url" <<'PY' || true
import sys, urllib.request
try:
    urllib.request.urlopen(sys.argv[1] + "api/search?q=cat", timeout=3).read()
except Exception:
    pass
PY
    kill -TERM $pid 2>/dev/null
  fi
  wait $pid
  status=$?
  set -e
  # Ended by the test's own TERM, or by the timeout: a served start.
  [ $status -eq 143 ] || [ $status -eq 124 ] && status=0
  check "zelk-serve" $mb
done
echo "memory limit: all checks passed"
