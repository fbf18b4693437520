#!/usr/bin/env bash
# Builds the station and its tests into build/. The compiler's lines go to build/build.log and are
# shown only when the build fails.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build
if ! { cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" &&
       cmake --build build; } >build/build.log 2>&1; then
  cat build/build.log >&2
  echo "build: failed (the lines above are build/build.log)" >&2
  exit 1
fi
echo "build: done (build/)"
