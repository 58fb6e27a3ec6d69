# Shared by scripts/demo and scripts/test. Source it from the repository root.
set -euo pipefail

ORV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ORV_JOBS=${ORV_JOBS:-$(nproc 2>/dev/null || echo 2)}

orv_log() { printf '\033[1m==> %s\033[0m\n' "$*" >&2; }

# Package names from the given list files ('#' comments and blank lines skipped).
orv_package_list() {
  cat "$@" 2>/dev/null | sed -e 's/#.*//' -e 's/[[:space:]]\+/\n/g' | grep -v '^$' | sort -u
}

# Installs the packages that are missing; a no-op when everything is present.
orv_install_packages() {
  local missing=()
  local pkg
  for pkg in $(orv_package_list "$@"); do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  orv_log "installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  local apt=($sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300)
  if ! "${apt[@]}" install -y --no-install-recommends "${missing[@]}"; then
    "${apt[@]}" update
    "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
  fi
}

# orv_configure DIR [cmake options...]: configures once; later runs are incremental.
orv_configure() {
  local dir=$1
  shift
  if [ ! -f "$ORV_ROOT/$dir/build.ninja" ]; then
    cmake -G Ninja -S "$ORV_ROOT" -B "$ORV_ROOT/$dir" "$@"
  fi
}

orv_build() {
  local dir=$1
  shift
  cmake --build "$ORV_ROOT/$dir" -j "$ORV_JOBS" "$@"
}
