#!/usr/bin/env bash
# Sets up, builds and opens Velunka on its own copy of the sample data.
# The copy lives in $VELUNKA_HOME (default ~/.local/share/velunka) and is seeded
# from data/sample on first use; the sample in the repository is never edited.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"

VELUNKA_HOME=${VELUNKA_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/velunka}
if [[ ! -d $VELUNKA_HOME ]]; then
  mkdir -p "$VELUNKA_HOME"
  cp "$VELUNKA_ROOT"/data/sample/*.txt "$VELUNKA_HOME"/
  echo "Seeded $VELUNKA_HOME from the sample data."
fi
cd "$VELUNKA_HOME"
exec "$BUILD_DIR/velunka"
