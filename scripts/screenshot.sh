#!/usr/bin/env bash
# Starts Velunka under Xvfb on a fresh copy of the sample data and saves a
# screenshot of the screen as PNG. Usage: scripts/screenshot.sh [out.png]
set -euo pipefail
EXTRA_PACKAGES="xvfb xauth imagemagick xdotool" source "$(dirname "$0")/setup.sh"
out=$(realpath -m "${1:-$VELUNKA_ROOT/docs/screenshot.png}")
mkdir -p "$(dirname "$out")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$VELUNKA_ROOT"/data/sample/*.txt "$work"/
cd "$work"
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  "$0" & pid=$!
  sleep 3
  # Open the card of the fourth person of the first row, as a user would.
  xdotool mousemove 560 152 click 1
  sleep 1
  import -window root -crop 800x620+0+0 +repage "$1"
  kill $pid' "$BUILD_DIR/velunka" "$out"
echo "Saved $out"
