#!/usr/bin/env bash
# The sweep of leftover temporaries at each start of the viewer and of
# zelk-mkindex removes only temporaries this program made: never a user's
# file named like the index, never the dictionary, whatever the answer, and
# through a linked index not in the linked file's folder either. An old
# leftover of the temporaries' own form goes.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
bin=${ZELK_BINARY_DIR:?}
data=${ZELK_DATA_DIR:?}
need_fonts

# listing DIR: its names, hidden ones too, on one line; the record of a
# passed index check, which a start writes once the files are a second old,
# comes and goes with the timing and is left out.
listing() { (cd "$1" && ls -A | grep -v '^\..*\.checked$' | sort | tr '\n' ' '); }

# viewer KEYS DICTIONARY: a headless start with KEYS as the answers and keys.
viewer() {
  printf '%s' "$1" | ZELK_SCREEN=headless MURVRC="$data" timeout 20 "$bin/zelk" "$2" >"$work/out" 2>&1 ||
    fail "viewer $2: status $?"
}

euc() { iconv -f UTF-8 -t EUC-JP; }
mkdir "$work/a" "$work/store"
printf '%s\n' "猫 [ねこ] /cat/" | euc >"$work/a/words"
for name in words.zkx.backup words.zkx.v2023a; do echo "user file" >"$work/a/$name"; done
# A dictionary named like a leftover of an index called d.zkx.
printf '%s\n' "犬 [いぬ] /dog/" | euc >"$work/a/d.zkx.backup"
# A linked index: the linked file's folder holds user files too.
ln -s "$work/store/linked.zkx" "$work/a/linked.zkx"
echo "old index" >"$work/store/linked.zkx"
echo "user file" >"$work/store/linked.zkx.backup"
cp "$work/a/words" "$work/a/linked"
touch -d '1 hour ago' "$work/a"/* "$work/store"/*
user_files="d.zkx.backup linked linked.zkx words words.zkx.backup words.zkx.v2023a "

for keys in n yq; do
  viewer "$keys" "$work/a/d.zkx.backup"
  viewer "$keys" "$work/a/linked"
done
want="d.zkx d.zkx.backup linked linked.zkx words words.zkx.backup words.zkx.v2023a "
[ "$(listing "$work/a")" = "$want" ] || fail "viewer: the folder holds '$(listing "$work/a")'"
[ "$(listing "$work/store")" = "linked.zkx linked.zkx.backup " ] || fail "viewer: store holds '$(listing "$work/store")'"
[ -L "$work/a/linked.zkx" ] || fail "the linked index is no longer a link"
grep -q "犬" <(iconv -f EUC-JP -t UTF-8 "$work/a/d.zkx.backup") || fail "the dictionary d.zkx.backup was changed"
# A valid index: no question, nothing removed.
viewer q "$work/a/d.zkx.backup"
grep -q "Create one\|Recreate" "$work/out" && fail "a valid index was questioned"
[ "$(listing "$work/a")" = "$want" ] || fail "valid index: the folder holds '$(listing "$work/a")'"
rm "$work/a/d.zkx"

# zelk-mkindex, which writes the query index (.zkq) beside the index: the
# same user files stay, for both; its own old leftovers of both go, a fresh
# one stays.
echo "user file" >"$work/a/words.zkq.backup"
touch -d '1 hour ago' "$work/a/words.zkq.backup"
# A leftover is known by its first bytes: the stamp of an index of words
# (its size + 1 + the index version), the query index's magic and version.
zkx_head=$(/usr/bin/python3 -c 'import os, struct, sys; sys.stdout.buffer.write(struct.pack("<I", os.path.getsize(sys.argv[1]) + 1 + 14))' "$work/a/words" | od -An -tx1 | tr -d ' \n')
put_head() {  # HEX FILE: the bytes, then words that were being written
  { printf "$(echo "$1" | sed 's/../\\x&/g')"; echo "left by a crash"; } >"$2"
}
for name in .words.zkx.zelk-tmp.AbC123 .words.zkx.zelk-tmp.zz9ZZ0; do put_head "$zkx_head" "$work/a/$name"; done
zkq_version=$(sed -n 's/^constexpr uint32_t kQueryIndexVersion = \([0-9]*\);.*/\1/p' "${ZELK_SOURCE_DIR:?}/src/query/query_index.h")
put_head "5a4b5131$(printf '%08x' "$zkq_version" | sed 's/\(..\)\(..\)\(..\)\(..\)/\4\3\2\1/')" "$work/a/.words.zkq.zelk-tmp.AbC123"
# A user's files named exactly like temporaries, old and unlocked, stay:
# notes, and a second dictionary.
echo "my notes" >"$work/a/.words.zkx.zelk-tmp.backup"
echo "my notes" >"$work/a/.words.zkq.zelk-tmp.Notes1"
printf '%s\n' "鳥 [とり] /bird/" | euc >"$work/a/.words.zkx.zelk-tmp.dict02"
touch -d '1 hour ago' "$work/a"/.words*
put_head "$zkx_head" "$work/a/.words.zkx.zelk-tmp.Fresh0"
"$bin/zelk-mkindex" "$work/a/words" >/dev/null || fail "zelk-mkindex: status $?"
"$bin/zelk-mkindex" "$work/a/d.zkx.backup" >/dev/null || fail "zelk-mkindex d.zkx.backup: status $?"
want=".words.zkq.zelk-tmp.Notes1 .words.zkx.zelk-tmp.Fresh0 .words.zkx.zelk-tmp.backup .words.zkx.zelk-tmp.dict02 d.zkq d.zkx d.zkx.backup linked linked.zkx words words.zkq words.zkq.backup words.zkx words.zkx.backup words.zkx.v2023a "
[ "$(listing "$work/a")" = "$want" ] || fail "zelk-mkindex: the folder holds '$(listing "$work/a")'"
for name in words.zkx.backup words.zkx.v2023a words.zkq.backup; do
  [ "$(cat "$work/a/$name")" = "user file" ] || fail "$name was changed"
done
echo "leftover sweep: all checks passed"
