#!/usr/bin/env bash
# Kills the store driver with SIGKILL at random moments while it rewrites row
# files, and checks every row file after each kill (tests/faults/killtrials.cpp).
# CI runs a short series as the CTest test kill_trials; this runs any number:
#
#   scripts/kill-trials.sh [KILLS [RECORDS [more killtrials options...]]]
#
# KILLS defaults to 500, RECORDS (in each row file) to 32767. Builds first.
set -euo pipefail

kills=${1:-500}
records=${2:-32767}
shift $(($# < 2 ? $# : 2))
extra=("$@")

source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

exec "$BUILD_DIR/tests/faults/killtrials" --driver "$BUILD_DIR/tests/faults/storedriver" --driver-arg churn \
  --trials "$kills" --records "$records" "${extra[@]}"
