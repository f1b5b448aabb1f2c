#!/usr/bin/env bash
# The build's check that no name is defined twice: two objects that define
# one function of one signature fail it, naming both; a function of another
# signature, inline functions and file-local ones do not; nor does main.
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
script=${ZELK_SOURCE_DIR:?}/cmake/one_definition.cmake
cd "$work"
object() {  # object NAME SOURCE
  printf '%s\n' "$2" >"$1.cpp"
  g++ -std=c++20 -c "$1.cpp" -o "$1.o" || fail "cannot compile $1"
}
object lenient '#include <string>
namespace zelk { std::string Convert(std::string_view s) { return std::string(s); }
inline int Shared() { return 1; } int UseShared() { return Shared(); }
static int Local() { return 2; } int UseLocal() { return Local(); } }
int main() { return 0; }'
object strict '#include <string>
namespace zelk { std::string Convert(std::string_view s) { throw 1; }
inline int Shared() { return 1; } int UseShared2() { return Shared(); }
static int Local() { return 3; } int UseLocal2() { return Local(); } }
int main() { return 0; }'
object other '#include <string>
namespace zelk { std::string Convert(const char* s) { return s; } }'

check() { capture cmake -DNM=nm "-DFILES=$1" -DSTAMP="$work/stamp" -P "$script"; }

rm -f stamp
check "$work/lenient.o|$work/strict.o"
[ "$status" -ne 0 ] || fail "two definitions of one function passed the check"
grep -q 'Defined twice' "$work/err" || fail "no clash reported: $(cat "$work/err")"
grep -q 'lenient.o' "$work/err" && grep -q 'strict.o' "$work/err" || fail "both objects not named: $(cat "$work/err")"
[ "$(grep -c 'ZN4zelk' "$work/err")" = 1 ] || fail "not exactly the one clash: $(cat "$work/err")"
[ ! -e stamp ] || fail "the stamp was written after a clash"

check "$work/lenient.o|$work/other.o"
expect 0 "another signature, inline, file-local and main"
[ -e stamp ] || fail "no stamp after a passing check"
echo "one definition: a clash fails the check, naming both objects"
