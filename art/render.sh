#!/usr/bin/env bash
# Regenerates the program's pictures in ../resources from the SVG sources here.
# Needs rsvg-convert (librsvg2-bin), ImageMagick's convert and python3.
# Safe to run any number of times: outputs are overwritten and carry no
# time stamps, so the same sources give byte-identical files.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="$here/../resources"
mkdir -p "$out"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# no date/time chunks, so repeated runs give identical files
nostamp=(-define png:exclude-chunk=date,time +set date:create +set date:modify)

# opaque picture: render, flatten onto black, write 24-bit RGB without alpha
opaque() { # svg width height format:target
    rsvg-convert -w "$2" -h "$3" "$here/$1" -o "$tmp/raw.png"
    convert "$tmp/raw.png" -background '#000' -alpha remove -alpha off \
        -type TrueColor "${nostamp[@]}" "$4"
}

# The background is a top-down 32-bit BMP (BI_BITFIELDS, B G R and 0xFF in
# each pixel): its pixel array is laid out as the window draws pictures, so
# start-up shows it straight from the resource data without decoding it.
opaque background.svg 783 531 "$tmp/background.png"
convert "$tmp/background.png" -depth 8 bgra:"$tmp/background.bgra"
python3 - "$tmp/background.bgra" 783 531 "$out/background.bmp" <<'PY'
import struct, sys
src, width, height, dst = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
pixels = bytearray(open(src, 'rb').read())
assert len(pixels) == width * height * 4
pixels[3::4] = b'\xff' * (width * height)  # opaque, as the window expects
offset = 14 + 40 + 12 + 2  # two spare bytes: the pixels start on a 4-byte boundary
header = struct.pack('<2sIHHI', b'BM', offset + len(pixels), 0, 0, offset)
info = struct.pack('<IiiHHIIiiII', 40, width, -height, 1, 32, 3, len(pixels), 3780, 3780, 0, 0)
masks = struct.pack('<III', 0x00FF0000, 0x0000FF00, 0x000000FF)
open(dst, 'wb').write(header + info + masks + bytes(2) + pixels)
PY
opaque search.svg 50 40 "PNG24:$out/search.png"

# icons keep their alpha; the 32 px one is snapped to a small fixed palette
# (the flat colours plus a few ink-on-paper tones for the brush edges)
rsvg-convert -w 32 -h 32 "$here/icon.svg" -o "$tmp/icon32.png"
convert "$tmp/icon32.png" -depth 8 rgba:"$tmp/icon32.rgba"
python3 - "$tmp/icon32.rgba" <<'PY'
import sys
path = sys.argv[1]
palette = [0x2c3a5e, 0xf3ead2, 0x4a3020, 0xc8a048, 0x17171b, 0xc42b22,
           0x383736, 0x595652, 0x858076, 0xb1ab9b, 0xd2cab7]
pal = [((c >> 16) & 255, (c >> 8) & 255, c & 255) for c in palette]
data = bytearray(open(path, 'rb').read())
for i in range(0, len(data), 4):
    r, g, b, a = data[i:i + 4]
    if a < 128:
        data[i:i + 4] = b'\0\0\0\0'
        continue
    best = min(pal, key=lambda p: (p[0]-r)**2 + (p[1]-g)**2 + (p[2]-b)**2)
    data[i:i + 4] = bytes((*best, 255))
open(path, 'wb').write(data)
PY
convert -size 32x32 -depth 8 rgba:"$tmp/icon32.rgba" "${nostamp[@]}" "PNG32:$out/icon32.png"

# the 16 px icon is drawn on the pixel grid with crisp edges already
rsvg-convert -w 16 -h 16 "$here/icon16.svg" -o "$tmp/icon16.png"
convert "$tmp/icon16.png" "${nostamp[@]}" "PNG32:$out/icon16.png"

echo "rendered: background.bmp search.png icon32.png icon16.png -> $out"

# The desktop's icon theme: the two small icons as the window has them, the
# larger sizes and the scalable one from the SVG (installed by cmake --install).
"$here/render-icons.sh"
