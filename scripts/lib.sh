# Shared by the scripts: the project's folders and the package installer.
ZELK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ZELK_JOBS=${ZELK_JOBS:-$(nproc 2>/dev/null || echo 2)}
# The index table of build/, large enough for the whole EDICT (1.8 million
# entries). scripts/run and scripts/test configure build/ alike, so neither
# undoes the other's CMake cache.
ZELK_FULL_SLOTS=2000000
ZELK_BUILD_ARGS=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELK_INDEX_SLOTS=$ZELK_FULL_SLOTS)

# zelk_configure DIR CMAKE_ARGS...: configures a build folder, showing the
# log only when it fails.
zelk_configure() {
  local dir=$1; shift
  cmake -S "$ZELK_ROOT" -B "$dir" "$@" >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
}

# zelk_packages KIND...: the Debian packages of those kinds.
zelk_packages() {
  local kinds=" $* "
  while read -r kind name; do
    case "$kind" in '#'*|'') continue ;; esac
    [[ "$kinds" == *" $kind "* ]] && echo "$name"
  done < "$ZELK_ROOT/scripts/packages.txt"
}

# zelk_install KIND...: installs the missing packages of those kinds, as
# root; otherwise prints the one command to run and fails.
zelk_install() {
  local missing=()
  for p in $(zelk_packages "$@"); do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "ZELK needs these Debian packages. Install them with:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    return 1
  fi
  echo "Installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y "${missing[@]}" || { apt-get update && apt-get install -y "${missing[@]}"; }
}
