#!/usr/bin/env bash
# The Debian package, built from the tests' build folder by scripts/package,
# installed with dpkg and used by an ordinary user made for the test (a
# user id of no account, through setpriv): zelk-find cat gives 猫 first,
# -K 猫 its KANJIDIC line, the headless viewer finds cat, all on the system
# cache the maintainer script built; a dictionary in a folder the user
# cannot write gets its index in the user's cache and keeps it; a changed
# dictionary is refused with the line that says how to rebuild (the
# system's index of a changed EDICT is passed over until the trigger has
# rebuilt it, so that the line names what the user can run); a cache
# folder planted by another user, or a link in one, is refused; dpkg -r
# leaves nothing of the package but the cache, which purge removes; the
# dpkg trigger on edict's folder rebuilds the system cache.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
bin=${ZELK_BINARY_DIR:?}
src=${ZELK_SOURCE_DIR:?}
[ "$(id -u)" = 0 ] || { echo "package test: skipped, dpkg needs root"; exit 0; }
if grep -q '^ZELK_SANITIZE:BOOL=ON' "$bin/CMakeCache.txt" 2>/dev/null; then
  echo "package test: skipped in the sanitizer build (the package is made from the normal one)"
  exit 0
fi
command -v setpriv >/dev/null || fail "setpriv is missing"
cache=/var/cache/zelk

# The package is installed into the one system: two builds' package tests
# on one machine (two checkouts, two build folders) take turns.
exec 9>/run/lock/zelk-package-test.lock
flock -w 900 9 || fail "another package test held the machine for 15 minutes"

# dpkg waits for no other dpkg or apt on the machine: try for a while.
dpkg_do() {
  local i
  for i in $(seq 60); do
    DEBIAN_FRONTEND=noninteractive dpkg "$@" >"$work/dpkg.log" 2>&1 && return 0
    grep -q 'lock' "$work/dpkg.log" || { cat "$work/dpkg.log" >&2; return 1; }
    sleep 1
  done
  cat "$work/dpkg.log" >&2
  return 1
}
purge() { dpkg-query -W -f='${Status}' zelk 2>/dev/null | grep -q installed && dpkg_do -P zelk || true; }
trap 'purge; rm -rf "$work"' EXIT
purge

deb=$(ZELK_BUILD_DIR="$bin" "$src/scripts/package" "$work/pkg" | tail -n 1)
[ -f "$deb" ] && [[ "$deb" == *.deb ]] || fail "scripts/package printed '$deb', not a package"
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' >"$work/files"
for f in /usr/bin/zelk /usr/bin/zelk-find /usr/bin/zelk-serve /usr/bin/zelk-mkindex /usr/bin/zelk-mkfont \
  /usr/bin/zelk-mkdict /usr/share/man/man1/zelk.1 /usr/share/man/man1/zelk-find.1 \
  /usr/share/man/man1/zelk-serve.1 /usr/share/man/man1/zelk-mkindex.1 /usr/share/man/man1/zelk-mkfont.1 \
  /usr/share/man/man1/zelk-mkdict.1 /usr/share/zelk/k16jis1.fnt /usr/share/zelk/k16jis2.fnt \
  /usr/lib/systemd/user/zelk-serve.service /usr/share/doc/zelk/copyright; do
  grep -qx "$f" "$work/files" || fail "the package lacks $f"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
for want in kanjidic wordnet-base skkdic dict-freedict-eng-jpn; do
  [[ ", $recommends," == *", $want,"* ]] || fail "the package does not recommend $want: $recommends"
done
dpkg_do -i "$deb" || fail "dpkg -i failed"
ls "$cache"/*edict%2Fedict.zkx "$cache"/*edict%2Fedict.zkq >/dev/null 2>&1 ||
  fail "the maintainer script built no index of EDICT in $cache: $(ls -la "$cache" 2>&1)"
[ "$(stat -c '%U %a' "$cache")" = "root 755" ] || fail "$cache is $(stat -c '%U %a' "$cache")"
systemctl --user is-enabled zelk-serve >/dev/null 2>&1 && fail "the user service is enabled"

# The ordinary user: a user id no account has, and a home of its own.
uid=61000
while getent passwd "$uid" >/dev/null || getent group "$uid" >/dev/null; do uid=$((uid + 1)); done
chmod 755 "$work"
home=$work/home
mkdir "$home" && chown "$uid:$uid" "$home"
# as_user_command HOME: user_command is the start of a command run as the
# user in HOME, with a clean environment; as_user HOME COMMAND... runs one.
as_user_command() {
  user_command=(setpriv --reuid="$uid" --regid="$uid" --clear-groups
    env -i -C "$1" HOME="$1" PATH=/usr/bin:/bin LANG=C.UTF-8)
}
as_user() {
  as_user_command "$1"; shift
  "${user_command[@]}" "$@"
}

capture as_user "$home" zelk-find cat
expect 0 "zelk-find cat"
head -n 1 "$work/out" | grep -q '^猫' || fail "zelk-find cat: first line $(head -n 1 "$work/out")"
capture as_user "$home" zelk-find -K 猫
expect 0 "zelk-find -K 猫"
grep -q '猫' "$work/out" || fail "zelk-find -K 猫: $(head -c 300 "$work/out")"
printf 'cat\rq' >"$work/keys"
capture as_user "$home" env ZELK_SCREEN=headless ZELK_TRACE="$home/trace" zelk <"$work/keys"
expect 0 "the headless viewer on cat"
grep -q 'Create one' "$work/out" && fail "the viewer asked for an index: $(tail -n 3 "$work/out")"
grep -q '(Q)uit' "$home/trace" || fail "the viewer showed no matches: $(tail -n 5 "$home/trace")"
[ -z "$(ls -A "$home")" ] || [ "$(ls -A "$home")" = trace ] ||
  fail "the user's home got files though the system cache was there: $(ls -A "$home")"
as_user_command "$home"
"${user_command[@]}" zelk-serve --port 0 >"$work/serve.out" 2>"$work/serve.err" &
server=$!
trap 'kill -KILL "$server" 2>/dev/null || true; purge; rm -rf "$work"' EXIT
for _ in $(seq 400); do
  [ "$(wc -l <"$work/serve.out")" -gt 0 ] && break
  kill -0 "$server" 2>/dev/null || fail "zelk-serve ended at start: $(cat "$work/serve.err")"
  sleep 0.05
done
code=$(curl -s -o "$work/body" -w '%{http_code}' "$(head -n 1 "$work/serve.out")api/search?q=cat&limit=1")
kill -TERM "$server"
wait "$server" || fail "zelk-serve: status $? after SIGTERM"
[ "$code" = 200 ] && grep -q '猫' "$work/body" || fail "zelk-serve on the defaults: $code $(head -c 300 "$work/body")"

# A dictionary in a folder of root's: its index goes to the user's cache.
mkdir "$work/ro"
printf '%s\n' "猫 [ねこ] /(n) cat/(P)/" "犬 [いぬ] /(n) dog/(P)/" "水 [みず] /(n) water/(P)/" |
  iconv -f UTF-8 -t EUC-JP >"$work/ro/words"
chmod 755 "$work/ro"
capture as_user "$home" zelk-find -d "$work/ro/words" cat
expect 2 "no index yet"
grep -q "run zelk-mkindex $work/ro/words" "$work/err" || fail "no index: $(cat "$work/err")"
capture as_user "$home" zelk-mkindex "$work/ro/words"
expect 0 "zelk-mkindex into the user's cache"
entry=$(printf '%s' "$work/ro/words" | sed 's|%|%25|g; s|/|%2F|g')
user_cache=$home/.cache/zelk
[ -f "$user_cache/$entry.zkx" ] && [ -f "$user_cache/$entry.zkq" ] ||
  fail "no index in the user's cache: $(ls -la "$user_cache" 2>&1)"
[ "$(stat -c '%u %a' "$user_cache")" = "$uid 700" ] || fail "the user's cache is $(stat -c '%u %a' "$user_cache")"
[ ! -e "$work/ro/words.zkx" ] || fail "an index was written beside the dictionary"
for run in first second; do
  before=$(stat -c %Y.%s "$user_cache/$entry.zkx")
  capture as_user "$home" zelk-find -d "$work/ro/words" cat
  expect 0 "zelk-find on the user's cache ($run run)"
  head -n 1 "$work/out" | grep -q '^猫' || fail "user's cache ($run run): $(head -n 1 "$work/out")"
  [ "$(stat -c %Y.%s "$user_cache/$entry.zkx")" = "$before" ] || fail "the index was rewritten ($run run)"
done

# The viewer on another dictionary there: it asks, builds the index into
# the user's cache, and takes it at the next start without asking.
cp -p "$work/ro/words" "$work/ro/more"
printf 'ycat\rq' >"$work/keys"
capture as_user "$home" env ZELK_SCREEN=headless zelk "$work/ro/more" <"$work/keys"
expect 0 "the viewer's first run on the user's cache"
grep -q 'Create one' "$work/out" || fail "the viewer did not ask for the index: $(tail -n 3 "$work/out")"
more=$(printf '%s' "$work/ro/more" | sed 's|%|%25|g; s|/|%2F|g')
[ -f "$user_cache/$more.zkx" ] || fail "the viewer wrote no index into the user's cache: $(ls -A "$user_cache")"
printf 'cat\rq' >"$work/keys"
capture as_user "$home" env ZELK_SCREEN=headless zelk "$work/ro/more" <"$work/keys"
expect 0 "the viewer's second run on the user's cache"
grep -q 'Create one' "$work/out" && fail "the viewer asked again: $(tail -n 3 "$work/out")"

# The dictionary changes: the index is stale and the line says how to rebuild.
sleep 1.1
echo 'ねこじゃらし [ねこじゃらし] /(n) foxtail/' | iconv -f UTF-8 -t EUC-JP >>"$work/ro/words"
capture as_user "$home" zelk-find -d "$work/ro/words" cat
expect 2 "a stale index in the user's cache"
grep -q "stale index of $work/ro/words; run zelk-mkindex $work/ro/words" "$work/err" ||
  fail "stale: $(cat "$work/err")"
capture as_user "$home" zelk-mkindex "$work/ro/words"
expect 0 "the rebuild"
capture as_user "$home" zelk-find -d "$work/ro/words" foxtail
expect 0 "zelk-find after the rebuild"

# A cache folder planted by another user (root here), and a link in the user's own.
home2=$work/home2
mkdir -p "$home2/.cache/zelk" && chown "$uid:$uid" "$home2" "$home2/.cache"
capture as_user "$home2" zelk-find -d "$work/ro/words" cat
expect 2 "a planted cache folder"
grep -q "$home2/.cache/zelk: a folder of another user; the index cache there is not used" "$work/err" ||
  fail "planted folder: $(cat "$work/err")"
[ "$(grep -c 'the index cache there is not used' "$work/err")" = 1 ] || fail "not one refusal: $(cat "$work/err")"
[ -z "$(ls -A "$home2/.cache/zelk")" ] || fail "files were written in the planted folder"
echo secret >"$work/root-file" && chmod 600 "$work/root-file"
rm -f "$user_cache/$entry.zkq"
ln -s "$work/root-file" "$user_cache/$entry.zkq"
chown -h "$uid:$uid" "$user_cache/$entry.zkq"
capture as_user "$home" zelk-find -d "$work/ro/words" cat
expect 2 "a link in the cache"
grep -q "$user_cache/$entry.zkq is not an ordinary file; the index cache there is not used" "$work/err" ||
  fail "link in the cache: $(cat "$work/err")"
[ "$(cat "$work/root-file")" = secret ] || fail "the linked file was changed"

# Debian's EDICT changes (its change time moves, as an upgrade moves it;
# here by a chmod to the same mode, which keeps its bytes and times) and
# the trigger has not run yet: the system's index is not taken, the line
# says what the user can run, and that builds the user's own.
home3=$work/home3
mkdir "$home3" && chown "$uid:$uid" "$home3"
chmod "$(stat -c %a /usr/share/edict/edict)" /usr/share/edict/edict
capture as_user "$home3" zelk-find cat
expect 2 "a system cache older than the dictionary"
grep -q "no index of /usr/share/edict/edict; run zelk-mkindex /usr/share/edict/edict" "$work/err" ||
  fail "out-of-date system cache: $(cat "$work/err")"
capture as_user "$home3" zelk-mkindex /usr/share/edict/edict
expect 0 "zelk-mkindex of Debian's EDICT as the user"
[ -f "$home3/.cache/zelk/%2Fusr%2Fshare%2Fedict%2Fedict.zkx" ] || fail "no index in the user's cache"
capture as_user "$home3" zelk-find cat
expect 0 "zelk-find on the user's own index of EDICT"
head -n 1 "$work/out" | grep -q '^猫' || fail "the user's own index: $(head -n 1 "$work/out")"

# A change of edict's files, or of a word list the ranking reads (here the
# trigger activated by hand, as an upgrade of edict or skkdic activates
# it), rebuilds the system cache, which a user without an index of their
# own then takes again.
system_index=$(ls "$cache"/*edict%2Fedict.zkx)
for interest in /usr/share/edict /usr/share/skk /usr/share/dictd /usr/share/mecab/dic/ipadic; do
  before=$(stat -c %y "$system_index")
  dpkg-trigger --no-await "$interest" || fail "dpkg-trigger $interest failed"
  dpkg_do --triggers-only zelk || fail "the trigger of $interest did not run"
  [ "$(stat -c %y "$system_index")" != "$before" ] || fail "the trigger of $interest did not rebuild $system_index"
done
home4=$work/home4
mkdir "$home4" && chown "$uid:$uid" "$home4"
capture as_user "$home4" zelk-find cat
expect 0 "zelk-find on the rebuilt system cache"
[ -z "$(ls -A "$home4")" ] || fail "the rebuilt system cache was not taken: $(ls -A "$home4")"

# Removing keeps only the cache; purging removes it.
dpkg_do -r zelk || fail "dpkg -r failed"
while read -r f; do
  [ -d "$f" ] && continue
  [ ! -e "$f" ] && [ ! -L "$f" ] || fail "dpkg -r left $f"
done <"$work/files"
[ ! -d /usr/share/zelk ] || fail "dpkg -r left /usr/share/zelk"
[ -d "$cache" ] || fail "dpkg -r removed the cache, which purge should remove"
dpkg_do -P zelk || fail "dpkg -P failed"
[ ! -e "$cache" ] || fail "purge left $cache"
echo "package: built, installed, used by an ordinary user, refused what it must, removed and purged"
