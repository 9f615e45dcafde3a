#!/usr/bin/env bash
# Sets up, builds and opens Velunka. Without arguments the program opens its
# per-user data folder ($XDG_DATA_HOME/velunka, by default
# ~/.local/share/velunka), which it creates and fills with the sample persons
# on first use; the sample in the repository is never edited. Arguments go to
# velunka as they are: ./run.sh FOLDER opens that folder instead.
set -euo pipefail
# The window needs the program alone: the tests are built by ./test.sh.
BUILD_TARGETS=velunka
# A first run compiles the program: say so before the wait begins.
if [[ ! -x "${BUILD_DIR:-$(dirname "$0")/build}/velunka" ]]; then
  echo "初めての実行なので、Velunka をビルドします（数分かかります。足りない Debian パッケージがあれば先に入れます）。" >&2
  echo "This first run builds Velunka, which takes a few minutes." >&2
fi
source "$(dirname "$0")/scripts/setup.sh"
# Started from the repository, which holds no row files: velunka does not take
# the current folder for a data folder.
cd "$VELUNKA_ROOT"
exec "$BUILD_DIR/velunka" "$@"
