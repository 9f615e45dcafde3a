#!/usr/bin/env bash
# Installs the build into a scratch root as a package would, then checks that
# every file a desktop needs is in place, that AppStream accepts the tree
# offline, that the installed program answers --version with no display, and
# that it loads the window's libraries only with the window's part.
# Usage: check_install.sh BUILD_DIR
set -euo pipefail
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null

expected=(
    usr/bin/velunka
    usr/share/applications/velunka.desktop
    usr/share/metainfo/io.github.velunka.velunka.metainfo.xml
    usr/share/icons/hicolor/scalable/apps/velunka.svg
    usr/share/man/man1/velunka.1.gz
    usr/share/man/ja/man1/velunka.1.gz
    usr/share/velunka/sample/persons.tsv
    usr/share/doc/velunka/copyright
    usr/share/doc/velunka/changelog.gz
)
for size in 16 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/velunka.png")
done
for name in あ行 か きこ さし すそ たち つの は行 まよ ら行; do
    expected+=("usr/share/velunka/sample/$name.txt")
done
status=0
for file in "${expected[@]}"; do
    if [[ ! -s $root/$file ]]; then
        echo "not installed: /$file"
        status=1
    fi
done
for size in 16 32 48 64 128 256; do
    png=$root/usr/share/icons/hicolor/${size}x${size}/apps/velunka.png
    # Width and height from the PNG header: big-endian at bytes 16 and 20.
    read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
    if [[ $w != "$size" || $h != "$size" ]]; then
        echo "icon ${size}x${size} is ${w}x${h}"
        status=1
    fi
done
if ! gzip -t "$root"/usr/share/man/man1/velunka.1.gz "$root"/usr/share/man/ja/man1/velunka.1.gz; then
    status=1
fi
if ! appstreamcli validate-tree --no-net --explain "$root"; then
    status=1
fi
# The window's part goes where the program looks for it, seen from itself.
module=$(cd "$root/usr" && find . -path '*/velunka/velunka-window.so' -printf '%P\n')
if [[ $module != lib*/velunka/velunka-window.so ]]; then
    echo "the window's part is not installed under /usr/lib: ${module:-nowhere}"
    status=1
elif ! readelf -d "$root/usr/$module" | grep -q 'NEEDED.*libQt6Widgets'; then
    echo "the window's part does not bring the window's libraries"
    status=1
fi
if readelf -d "$root/usr/bin/velunka" | grep -E 'NEEDED.*(libQt6Widgets|libQt6Gui)'; then
    echo "velunka itself loads the window's libraries: the commands would start slowly"
    status=1
fi
version=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$root/usr/bin/velunka" --version)
if [[ $version != "Velunka "* ]]; then
    echo "installed velunka --version printed: $version"
    status=1
fi
# The installed program opens its window: it is still running when stopped.
folder=$root/data
mkdir "$folder" && cp "$root"/usr/share/velunka/sample/*.txt "$folder"
code=0
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen timeout 3 "$root/usr/bin/velunka" "$folder" || code=$?
if [[ $code != 124 ]]; then
    echo "the installed velunka did not keep its window open (exit $code)"
    status=1
fi
exit $status
