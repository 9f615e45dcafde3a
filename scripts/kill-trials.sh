#!/usr/bin/env bash
# Kills a driver with SIGKILL at random moments while it rewrites row files,
# and checks every row file after each kill (tests/faults/killtrials.cpp).
# CI runs short series as the CTest tests kill_trials and kill_trials_window;
# this runs any number:
#
#   scripts/kill-trials.sh [KILLS [RECORDS [store|window [more killtrials options...]]]]
#
# KILLS defaults to 500, RECORDS (in each row file) to 32767. The store driver
# calls the save functions directly; the window driver clicks 登録, 削除 and
# 上書 in an offscreen window. Builds first.
set -euo pipefail

kills=${1:-500}
records=${2:-32767}
driver=${3:-store}
shift $(($# < 3 ? $# : 3))
extra=("$@")

source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

case "$driver" in
  store) args=(--driver "$BUILD_DIR/tests/faults/storedriver" --driver-arg churn) ;;
  window) export QT_QPA_PLATFORM=offscreen
          args=(--driver "$BUILD_DIR/tests/faults/windowdriver" --max-delay-ms 400) ;;
  *) echo "usage: $0 [KILLS [RECORDS [store|window [killtrials options...]]]]" >&2; exit 64 ;;
esac

exec "$BUILD_DIR/tests/faults/killtrials" "${args[@]}" --trials "$kills" --records "$records" "${extra[@]}"
