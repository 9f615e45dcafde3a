#!/usr/bin/env bash
# Draws the card with every box named (docs/card-map.png): the real window,
# offscreen, on a copy of the sample data, the card of the fourth person of
# the first row shown, each box outlined and tagged with its field's name.
# Usage: scripts/card-map.sh [out.png [scale]]   (scale: 2 when not given)
set -euo pipefail
# The tool is built with the tests; it alone is built.
CMAKE_ARGS="${CMAKE_ARGS:-} -DBUILD_TESTING=ON" BUILD_TARGETS=velunka_cardmap source "$(dirname "$0")/setup.sh"
out=$(realpath -m "${1:-$VELUNKA_ROOT/docs/card-map.png}")
mkdir -p "$(dirname "$out")"
"$BUILD_DIR/tools/velunka_cardmap" "$VELUNKA_ROOT/data/sample" "$out" ${2:+"$2"}
