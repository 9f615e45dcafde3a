#!/usr/bin/env bash
# Sets up, builds and runs every test headless.
set -euo pipefail
# The page of velunka html is tried in headless Chromium, driven by Selenium;
# poppler-utils reads the PDF its printing gives.
export EXTRA_PACKAGES="${EXTRA_PACKAGES:-} chromium chromium-driver python3-selenium poppler-utils"
source "$(dirname "$0")/scripts/setup.sh"
export QT_QPA_PLATFORM=offscreen
cd "$BUILD_DIR"
ctest --output-on-failure -j2
