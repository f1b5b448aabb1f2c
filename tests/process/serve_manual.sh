#!/usr/bin/env bash
# zelk-serve's manual page names every option of its --help, every path it
# serves, and shows the API with an example.
set -euo pipefail
src=${ZELK_SOURCE_DIR:?}
bin=${ZELK_BINARY_DIR:?}
fail() { echo "FAIL: $*" >&2; exit 1; }
page=$(sed -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' -e 's/^\.[A-Z]* //' "$src/docs/zelk-serve.1")
opts=$("$bin/zelk-serve" --help | grep -oE '^  (-[a-z]|--[a-z]+)' | sort -u)
[ "$(echo "$opts" | wc -w)" -ge 6 ] || fail "zelk-serve --help lists too few options: '$opts'"
for o in $opts; do grep -qF -- "$o" <<<"$page" || fail "zelk-serve.1 does not name $o"; done
for p in /api/search /api/kanji /zelk.js /zelk.css "curl -s"; do
  grep -qF -- "$p" <<<"$page" || fail "zelk-serve.1 does not show $p"
done
echo "zelk-serve manual: ok"
