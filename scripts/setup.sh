#!/usr/bin/env bash
# Installs the Debian packages Velunka needs (when run as root) and builds it.
# Sourced by run.sh, test.sh and bench.sh. Honours BUILD_DIR, BUILD_TYPE,
# CMAKE_ARGS, EXTRA_PACKAGES (more Debian packages, space-separated),
# BUILD_TARGETS (the targets to build, space-separated; all when unset) and
# PACKAGES_ONLY=1 (install, do not build: for scripts with a build of their own).
# It never reads the caller's arguments: those belong to the caller.
set -euo pipefail

VELUNKA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$VELUNKA_ROOT/build}

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-translations-l10n
  fonts-ipafont-mincho fonts-ipafont-gothic fontconfig
  e2fsprogs util-linux
  desktop-file-utils appstream groff-base
  python3
)
read -r -a extra <<<"${EXTRA_PACKAGES:-}"
packages+=("${extra[@]}")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
  else
    echo "Velunka needs these Debian packages. Install them, then run this command again:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

if [[ ${PACKAGES_ONLY:-} != 1 ]]; then
  cmake -S "$VELUNKA_ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} ${CMAKE_ARGS:-}
  read -r -a targets <<<"${BUILD_TARGETS:-}"
  if ((${#targets[@]})); then
    cmake --build "$BUILD_DIR" --target "${targets[@]}"
  else
    cmake --build "$BUILD_DIR"
  fi
fi
