#!/usr/bin/env bash
# Builds the station and its tests into build/. QUARVEL_WERROR=ON (as CI sets it) turns the
# station's own warnings into errors.
set -euo pipefail
cd "$(dirname "$0")/.."
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQUARVEL_WERROR="${QUARVEL_WERROR:-OFF}" "${launcher[@]}" "$@" >/dev/null
cmake --build build
