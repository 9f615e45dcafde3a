#!/usr/bin/env bash
# Sets up, builds (Release) and runs the benchmark at full capacity:
# 10 row files of 32,767 records, every figure against a baseline timed in
# the same run. Arguments go to the benchmark (--small, --help, ...).
set -euo pipefail
export BUILD_TYPE=Release
# rg is figure 9b's baseline and timed for reference beside the name search
# (its rows are left out where it is missing); only the benchmark wants it.
# Figure 11 opens the page of velunka html in headless Chromium.
export EXTRA_PACKAGES="${EXTRA_PACKAGES:-} ripgrep chromium chromium-driver python3-selenium"
export BUILD_DIR=${BUILD_DIR:-$(cd "$(dirname "$0")" && pwd)/build-release}
# Only what the benchmark runs: it, its probes and the program (its dependencies).
export BUILD_TARGETS=velunka_bench
source "$(dirname "$0")/scripts/setup.sh"
exec "$BUILD_DIR/bench/velunka_bench" "$@"
