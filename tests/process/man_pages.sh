#!/usr/bin/env bash
# The manual pages name what the programs and the README offer: every key of
# the README's key table, every variable of "zelk --help" and the viewer's
# options in zelk.1; every option of "zelk-find --help" in zelk-find.1.
set -euo pipefail
src=${ZELK_SOURCE_DIR:?}
bin=${ZELK_BINARY_DIR:?}
fail() { echo "FAIL: $*" >&2; exit 1; }

# roff TEXT: the page as plain words (font changes and escaped hyphens gone).
roff() { sed -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' -e 's/^\.[A-Z]* //' "$1"; }
viewer=$(roff "$src/docs/zelk.1")
finder=$(roff "$src/docs/zelk-find.1")

# The README's key table: from its header row to the first line not a row.
keys=$(awk '/^\| key \|/ {on = 1; next} on && !/^\|/ {exit} on' "$src/README.md" |
  cut -d'|' -f2 | grep -oE '\b(F[0-9]+|Backspace|Enter|Space|PgDn|PgUp|Down|Up|Escape|Tab)\b' |
  sort -u)
[ "$(echo "$keys" | wc -w)" -ge 6 ] || fail "the README's key table was not found: '$keys'"
for key in $keys; do
  grep -qw -- "$key" <<<"$viewer" || fail "zelk.1 does not name the key $key of the README"
done

env -u DISPLAY "$bin/zelk" --help >"${TMPDIR:-/tmp}/zelk-help.$$" </dev/null
trap 'rm -f "${TMPDIR:-/tmp}/zelk-help.$$"' EXIT
vars=$(grep -oE '^  [A-Z][A-Z_]+' "${TMPDIR:-/tmp}/zelk-help.$$" | sort -u)
[ -n "$vars" ] || fail "zelk --help names no variable"
for v in $vars --help --version; do
  grep -qF -- "$v" <<<"$viewer" || fail "zelk.1 does not name $v"
done

opts=$("$bin/zelk-find" --help | grep -oE '^  (-[a-z]|--[a-z]+)' | sort -u)
[ "$(echo "$opts" | wc -w)" -ge 8 ] || fail "zelk-find --help lists too few options: '$opts'"
for o in $opts; do
  grep -qF -- "$o" <<<"$finder" || fail "zelk-find.1 does not name $o"
done
echo "manual pages: all checks passed"
