# Shared by the scripts: the project's folders and the package installer.
ZELK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ZELK_JOBS=${ZELK_JOBS:-$(nproc 2>/dev/null || echo 2)}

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
