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
  # Wait for the window to be mapped, then open the card of the fourth
  # person of the first row, as a user would (a point in the window).
  wid=$(timeout 60 xdotool search --sync --onlyvisible --name Velunka | head -n 1)
  [[ -n $wid ]] || { echo "the window did not appear" >&2; kill $pid; exit 1; }
  xdotool mousemove --window "$wid" 547 88 click 1
  sleep 1
  import -window root -crop 800x620+0+0 +repage "$1"
  kill $pid' "$BUILD_DIR/velunka" "$out"
echo "Saved $out"
