#!/usr/bin/env bash
# Links in a sticky folder anyone may write to are followed as the kernel's
# protected_symlinks follows them, whatever the system's setting: only a
# link of the user's own or of the folder's owner. A link planted there by
# another user (made here with setpriv as nobody) makes the index "cannot
# open" for the viewer and zelk-mkindex, with the file it names untouched,
# and is no dictionary and no font either.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
bin=${ZELK_BINARY_DIR:?}
data=${ZELK_DATA_DIR:?}
need_fonts
if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null || ! id nobody >/dev/null 2>&1; then
  echo "note: not root, or no setpriv or user nobody: skipped"
  exit 0
fi
as_nobody() { setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups "$@"; }
chmod 755 "$work"
mkdir "$work/pub" "$work/store" "$work/npub"
chmod 1777 "$work/pub" "$work/npub"   # like /tmp: sticky, anyone may write
chown nobody "$work/npub"             # a sticky folder of the other user's own

euc() { iconv -f UTF-8 -t EUC-JP; }
printf '%s\n' "猫 [ねこ] /cat/" | euc >"$work/words"
echo "my notes" >"$work/notes"
echo "my secret" >"$work/secret"
cp "$work/words" "$work/pub/words"

# viewer KEYS DICTIONARY [ENV...]: a headless start.
viewer() {
  local keys=$1 dictionary=$2 status=0
  shift 2
  printf '%s' "$keys" | env ZELK_SCREEN=headless MURVRC="$data" "$@" timeout 20 "$bin/zelk" "$dictionary" \
    >"$work/out" 2>"$work/err" || status=$?
  echo "$status"
}

# The other user plants the index's name, pointing at the user's notes.
as_nobody ln -s "$work/notes" "$work/pub/words.zkx"
status=0
"$bin/zelk-mkindex" "$work/pub/words" >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 1 ] || fail "zelk-mkindex through the planted link: status $status"
[ "$(cat "$work/err")" = "zelk-mkindex: Cannot open $work/pub/words.zkx for writing: Permission denied" ] ||
  fail "zelk-mkindex said '$(cat "$work/err")'"
[ "$(viewer yq "$work/pub/words")" -eq 0 ] || fail "viewer: status"
grep -qx "There is no $work/pub/words.zkx file. Create one? (y/n) " "$work/out" ||
  fail "viewer: the planted link was read as an index: $(cat "$work/out")"
grep -qx "Cannot open $work/pub/words.zkx output file" "$work/out" || fail "viewer: $(cat "$work/out")"
grep -qx "The index is kept in memory for this run only." "$work/out" || fail "viewer: not kept in memory"
[ "$(cat "$work/notes")" = "my notes" ] || fail "the planted link's target was replaced"
[ -L "$work/pub/words.zkx" ] || fail "the planted link is gone"
[ "$(ls -A "$work/pub" | tr '\n' ' ')" = "words words.zkx " ] || fail "pub holds $(ls -A "$work/pub")"

# A planted dictionary and a planted font file are not read either.
as_nobody ln -s "$work/secret" "$work/pub/dict"
[ "$(viewer y "$work/pub/dict")" -eq 0 ] || fail "planted dictionary: status"
grep -qx "Cannot open dictionary file" "$work/out" || fail "planted dictionary: $(cat "$work/out")"
status=0
"$bin/zelk-mkindex" "$work/pub/dict" >/dev/null 2>"$work/err" || status=$?
[ "$status" -eq 1 ] || fail "zelk-mkindex on a planted dictionary: status $status"
[ ! -e "$work/pub/dict.zkx" ] || fail "an index of the planted dictionary was written"
mkdir "$work/fonts"
cp "$data/k16jis2.fnt" "$work/fonts/"
as_nobody ln -s "$data/k16jis1.fnt" "$work/pub/k16jis1.fnt"
as_nobody ln -s "$data/k16jis2.fnt" "$work/pub/k16jis2.fnt"
printf 'kanjipath %s\n' "$work/pub" >"$work/murv.rc"
"$bin/zelk-mkindex" "$work/words" >/dev/null
status=$(viewer q "$work/words" MURVRC="$work")
[ "$status" -eq 1 ] || fail "planted font: status $status"
grep -qx "Can't open JIS-1 font file: $work/pub/k16jis1.fnt" "$work/err" || fail "planted font: $(cat "$work/err")"

# The user's own link in the same folder is followed: the file it names is
# written, the link stays.
cp "$work/words" "$work/pub/own"
echo "old index" >"$work/store/own.zkx"
ln -s "$work/store/own.zkx" "$work/pub/own.zkx"
"$bin/zelk-mkindex" "$work/pub/own" >/dev/null || fail "own link: status $?"
[ -L "$work/pub/own.zkx" ] && [ "$(stat -c %s "$work/store/own.zkx")" -gt 9 ] || fail "own link: not written through"
[ "$(viewer q "$work/pub/own")" -eq 0 ] && ! grep -q "Create one\|Recreate" "$work/out" ||
  fail "own link: the index was not taken: $(cat "$work/out")"

# A link of the folder's owner is followed too, as the kernel follows it.
cp "$work/words" "$work/npub/theirs"
echo "old index" >"$work/store/theirs.zkx"
as_nobody ln -s "$work/store/theirs.zkx" "$work/npub/theirs.zkx"
"$bin/zelk-mkindex" "$work/npub/theirs" >/dev/null || fail "the folder owner's link: status $?"
[ "$(stat -c %s "$work/store/theirs.zkx")" -gt 9 ] || fail "the folder owner's link was not followed"
echo "planted links: all checks passed"
