#!/usr/bin/env bash
# The viewer without a usable SDL2 library. It does not link SDL2, so it
# starts anyway; the window screen then finds no display, even with one
# there: "No Graphics Driver Detected!", status 0, graphics never started,
# and the reason once on standard error. The headless screen, which never
# loads SDL2, runs as it does with SDL2 there.
set -euo pipefail
work=$(mktemp -d)
source "$(dirname "$0")/window_display.bash"
bin=$ZELK_BINARY_DIR/zelk
data=${ZELK_DATA_DIR:?}
[ -s "$data/k16jis1.fnt" ] || fail "$data/k16jis1.fnt is missing"
stand_in=$ZELK_BINARY_DIR/tests/platform/sdl_stand_in
[ -f "$stand_in/libSDL2-2.0.so.0" ] || fail "the SDL2 stand-in library is not built"
printf '%s\n' "猫 [ねこ] /cat/" | iconv -f UTF-8 -t EUC-JP >"$work/words"
printf 'kanjipath %s\n' "$data" >"$work/murv.rc"

# Neither SDL2 nor the display and sound libraries it would bring along.
needed=$(ldd "$bin")
! grep -Ei 'sdl|x11|xcb|wayland|pulse|asound|dbus' <<<"$needed" ||
  fail "the viewer links libraries of SDL2"

# Two ways for SDL2 not to load: a file of that name that is no library,
# and a library without SDL's functions.
mkdir "$work/not-elf"
seq 1000 >"$work/not-elf/libSDL2-2.0.so.0"
start_display 1024x768
for case in "not-elf:$work/not-elf:invalid ELF header" "stand-in:$stand_in:has no SDL_"; do
  IFS=: read -r name dir reason <<<"$case"
  status=0
  printf 'y' | timeout 20 env LD_LIBRARY_PATH="$dir" MURVRC="$work" ZELK_TRACE="$work/$name.trace" \
    "$bin" "$work/words" >"$work/$name.out" 2>"$work/$name.err" || status=$?
  [ "$status" = 0 ] || fail "$name: exit status $status"
  [ "$(tail -n 1 "$work/$name.out")" = 'No Graphics Driver Detected!' ] ||
    fail "$name: output ends '$(tail -n 1 "$work/$name.out")'"
  ! grep -q '^initgraph' "$work/$name.trace" || fail "$name: graphics started"
  [ "$(grep -c "^zelk: cannot load SDL2: .*$reason" "$work/$name.err")" = 1 ] ||
    fail "$name: standard error does not say once why SDL2 is missing: $(cat "$work/$name.err")"
done

# The headless screen: output and trace equal a run with SDL2 there. Each
# run builds the index afresh.
headless() {
  rm -f "$work/words.zkx"
  printf 'ycat\rq' | timeout 20 env ZELK_SCREEN=headless MURVRC="$work" ZELK_TRACE="$work/$1.trace" \
    "${@:2}" "$bin" "$work/words" >"$work/$1.out" 2>"$work/$1.err" || fail "$1: exit status $?"
}
headless with-sdl
grep -qxF 'outtextxy 157 20 c' "$work/with-sdl.trace" || fail "with-sdl: the entry is not shown"
for dir in "$work/not-elf" "$stand_in"; do
  headless without-sdl LD_LIBRARY_PATH="$dir"
  cmp -s "$work/with-sdl.out" "$work/without-sdl.out" || fail "$dir: output differs"
  cmp -s "$work/with-sdl.trace" "$work/without-sdl.trace" || fail "$dir: trace differs"
  [ ! -s "$work/without-sdl.err" ] || fail "$dir: standard error: $(cat "$work/without-sdl.err")"
done
echo "viewer without SDL2: not linked, no display on the window screen, headless unchanged"
