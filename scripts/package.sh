#!/usr/bin/env bash
# Builds the Debian package of Velunka (build-deb/velunka_<version>_<arch>.deb)
# with Debian's own hardening flags, then checks it with lintian.
# Install it with: sudo apt install ./build-deb/velunka_*.deb
set -euo pipefail
export EXTRA_PACKAGES="dpkg-dev file lintian"
export BUILD_DIR=${BUILD_DIR:-$(cd "$(dirname "$0")/.." && pwd)/build-deb}
export BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo}
# The hardening Debian builds its own packages with (dpkg-buildflags),
# taken when the package's build folder is first configured.
export CXXFLAGS="-g -O2 -fstack-protector-strong -fstack-clash-protection -fcf-protection -Wformat -Werror=format-security -D_FORTIFY_SOURCE=2"
export LDFLAGS="-Wl,-z,relro -Wl,-z,now"
# Only what the package holds: no tests, fuzz targets or benchmark.
export CMAKE_ARGS="${CMAKE_ARGS:-} -DBUILD_TESTING=OFF"
if [[ ! -d "$BUILD_DIR" ]]; then
  echo "パッケージに入るものを初めてビルドします（数分かかります）。" >&2
  echo "Building what the package holds for the first time takes a few minutes." >&2
fi
source "$(dirname "$0")/setup.sh"
cd "$BUILD_DIR"
rm -f velunka_*.deb
cpack -G DEB
deb=$(ls velunka_*.deb)
echo "Built $BUILD_DIR/$deb"
lintian --info --fail-on error,warning "$deb"
