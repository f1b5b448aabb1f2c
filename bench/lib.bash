# The start the timed bench scripts share; each sources it first:
#   source "$(dirname "${BASH_SOURCE[0]}")/lib.bash"
# It sets strict mode, $root (the source folder) and $edict, and puts
# bench/ on PYTHONPATH for their Python part (bench/interleaved.py).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
edict=${ZELK_EDICT:-/usr/share/edict/edict}
export PYTHONPATH="$root/bench${PYTHONPATH:+:$PYTHONPATH}"
export PYTHONDONTWRITEBYTECODE=1  # no __pycache__ in the source folder

# bench_need NAME PROGRAM...: ends the bench unless every PROGRAM is there.
bench_need() {
  local name=$1 need
  shift
  for need in "$@"; do
    [ -x "$need" ] || { echo "$name: $need is missing; build first" >&2; exit 1; }
  done
}

# bench_work: a scratch folder $work, removed at exit, holding a copy of
# EDICT as $work/edict.
bench_work() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cp "$edict" "$work/edict"
}

# bench_pins: pin_server (cores 0-3) and pin_client (the others) as
# taskset prefixes, on a machine of 6 cores or more; empty otherwise.
bench_pins() {
  local cores
  cores=$(nproc)
  pin_server=() pin_client=()
  if [ "$cores" -ge 6 ] && command -v taskset >/dev/null; then
    pin_server=(taskset -c 0-3)
    pin_client=(taskset -c "4-$((cores - 1))")
  fi
}
