#!/usr/bin/env bash
# Installs the build into a scratch root as a package would, then checks that
# every file a desktop needs is in place, that AppStream accepts the tree
# offline, that the desktop entry's guide is there, that man finds the English
# page by default and the Japanese one for Japanese, that the installed program
# answers --version with no display, and that it loads the window's libraries
# only with the window's part.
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
    usr/share/velunka/guide.html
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
# man takes the page of the locale's language folder (ja) and otherwise the
# one in man1, so that one is the English page.
if ! zcat "$root"/usr/share/man/man1/velunka.1.gz | grep -q '^\.SH NAME$'; then
    echo "the default manual page (man1) is not the English one"
    status=1
fi
if ! zcat "$root"/usr/share/man/ja/man1/velunka.1.gz | grep -q '^\.SH 名前$'; then
    echo "the manual page under ja/man1 is not the Japanese one"
    status=1
fi
# The installed desktop entry, with the guide's path as installed; its actions
# open files that are there.
entry=$root/usr/share/applications/velunka.desktop
if ! desktop-file-validate "$entry"; then
    status=1
fi
while read -r opened; do
    if [[ ! -s $root$opened ]]; then
        echo "a desktop action opens $opened, which is not installed"
        status=1
    fi
done < <(sed -n 's|^Exec=xdg-open ||p' "$entry")
if ! grep -q '^Actions=Guide;' "$entry"; then
    echo "the desktop entry has no guide action"
    status=1
fi
guide=$root/usr/share/velunka/guide.html
if ! python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' "$guide"; then
    echo "the guide is not well-formed"
    status=1
fi
# Every picture the guide shows is installed where it points.
for src in $(grep -o '<img src="[^"]*"' "$guide" | sed 's/<img src="//; s/"$//'); do
    if [[ ! -f $(dirname "$guide")/$src ]]; then
        echo "the guide shows $src, which is not installed"
        status=1
    fi
done
for heading in '<h2>使い方</h2>' '<h2>コマンドライン</h2>' '<h3>表の形式</h3>'; do
    if ! grep -qF "$heading" "$guide"; then
        echo "the guide lacks $heading"
        status=1
    fi
done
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
