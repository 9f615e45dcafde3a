#!/usr/bin/env python3
"""The program's folders are its libraries, in layers: a file includes only
from its own folder and the layers below it, and only window/ includes Qt's
Gui and Widgets headers (everything else runs on QtCore alone).

usage: check_layers.py SOURCE_DIR QT_CORE_INCLUDE_DIRS
"""
import os
import re
import sys

LAYERS = {
    "text": 0,
    "store": 1,
    "browse": 2, "edit": 2, "search": 2,
    "core": 3,
    "cli": 4, "window": 4,
}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def main():
    source, qt_dirs = sys.argv[1], sys.argv[2].split(";")
    core_dirs = [d for d in qt_dirs if os.path.basename(d.rstrip("/")) == "QtCore"]
    if not core_dirs:
        sys.exit("no QtCore include folder among " + sys.argv[2])
    wrong = []
    for folder, rank in LAYERS.items():
        for name in sorted(os.listdir(os.path.join(source, folder))):
            if not name.endswith((".h", ".cpp")):
                continue
            path = f"{folder}/{name}"
            with open(os.path.join(source, path), encoding="utf-8") as f:
                text = f.read()
            for quote, header in INCLUDE.findall(text):
                if quote == '"':
                    top = header.split("/")[0]
                    if top in LAYERS and top != folder and LAYERS[top] >= rank:
                        wrong.append(f"{path}: includes {header}, which is not below it")
                elif folder != "window" and re.match(r"Q[A-Za-z]*$", header):
                    if not any(os.path.exists(os.path.join(d, header)) for d in core_dirs):
                        wrong.append(f"{path}: includes <{header}>, which is not QtCore's")
    for line in wrong:
        print(line)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
