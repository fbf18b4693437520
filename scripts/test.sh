#!/usr/bin/env bash
# Installs, builds and runs every test headless, then builds the Debian package and checks it.
# Prints one line per step; the full output of a failing step is shown, and every test's output
# stays in build/Testing/Temporary/LastTest.log.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
cd build
if QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 >ctest.log 2>&1; then
  grep -E '^[0-9]+% tests passed|^Total Test time' ctest.log
else
  cat ctest.log >&2
  echo "test: some tests failed (the lines above are build/ctest.log)" >&2
  exit 1
fi
../scripts/check-package.sh
