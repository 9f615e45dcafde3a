#!/usr/bin/env bash
# Writes the page of velunka html for the sample persons and saves what
# headless Chromium shows of it as PNG. Usage: scripts/page-screenshot.sh [out.png]
set -euo pipefail
EXTRA_PACKAGES="chromium" source "$(dirname "$0")/setup.sh"
out=$(realpath -m "${1:-$VELUNKA_ROOT/docs/page-screenshot.png}")
mkdir -p "$(dirname "$out")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$BUILD_DIR/velunka" html "$VELUNKA_ROOT/data/sample" -o "$work/sample.html"
# The window as large as a laptop's screen, at one pixel to the CSS pixel.
chromium --headless=new --no-sandbox --disable-gpu --hide-scrollbars --force-device-scale-factor=1 \
  --lang=ja --window-size=1280,900 --screenshot="$out" "file://$work/sample.html" 2>/dev/null
[[ -s $out ]] || { echo "Chromium made no screenshot" >&2; exit 1; }
echo "Saved $out"
