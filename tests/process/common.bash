# The start the process tests share; each test sources it first:
#   source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
# It sets strict mode and makes a scratch folder $work, removed at exit.
# (Its name does not end in .sh: CTest runs each tests/process/*.sh as a test.)
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# fail MESSAGE...: ends the test with "FAIL: MESSAGE" on standard error.
fail() { echo "FAIL: $*" >&2; exit 1; }

# need_fonts: ends the test unless $data (the prepared data) holds the fonts.
need_fonts() { [ -e "$data/k16jis1.fnt" ] || { echo "FAIL: no font files in $data" >&2; exit 1; }; }

# headless_viewer_setup: sets $bin and $data from the runner, and the
# environment in which the viewer runs with no window, reading its settings
# from the prepared data and writing no trace or snapshot of its own.
headless_viewer_setup() {
  bin=${ZELK_BINARY_DIR:?}
  data=${ZELK_DATA_DIR:?}
  need_fonts
  export MURVRC="$data" ZELK_SCREEN=headless
  unset ZELK_TRACE ZELK_SNAPSHOT_DIR
}

# capture COMMAND...: runs it, leaving its exit status in $status and its
# outputs in $work/out and $work/err.
capture() {
  set +e
  "$@" >"$work/out" 2>"$work/err"
  status=$?
  set -e
}

# expect STATUS WHAT: fails unless the last capture ended with STATUS.
expect() {
  [ "$status" -eq "$1" ] || fail "$2: status $status, not $1; stderr: $(cat "$work/err")"
}
