#!/usr/bin/env bash
# Renders the program's icon for the desktop's hicolor icon theme into
# ../dist/icons. Needs only rsvg-convert (librsvg2-bin); render.sh runs it too.
# The same sources give byte-identical files.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
icons="$here/../dist/icons/hicolor"

for size in 16 32 48 64 128 256; do
    mkdir -p "$icons/${size}x${size}/apps"
done
# 16 and 32 px are drawn for their pixel grids; the window uses the same files.
cp "$here/../resources/icon16.png" "$icons/16x16/apps/velunka.png"
cp "$here/../resources/icon32.png" "$icons/32x32/apps/velunka.png"
for size in 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" "$here/icon.svg" -o "$icons/${size}x${size}/apps/velunka.png"
done
mkdir -p "$icons/scalable/apps"
cp "$here/icon.svg" "$icons/scalable/apps/velunka.svg"
echo "rendered: hicolor icons 16 to 256 px and scalable -> $icons"
