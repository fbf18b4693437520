#!/usr/bin/env bash
# Renders the example station's main window offscreen into docs/main-window.png (the README's
# picture). Run it again after the main window changes.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
QT_QPA_PLATFORM=offscreen build/tools/screenshot/render_main_window docs/main-window.png
