#!/usr/bin/env bash
# Builds the station and its tests into build/. The compiler's lines go to build/build.log and are
# shown only when the build fails. QUARVEL_WERROR=ON (as CI sets it) turns the station's own
# warnings into errors; unset, the build keeps what build/ was configured with.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if ! { cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
         ${QUARVEL_WERROR:+-DQUARVEL_WERROR="$QUARVEL_WERROR"} "${launcher[@]}" "$@" &&
       cmake --build build; } >build/build.log 2>&1; then
  cat build/build.log >&2
  echo "build: failed (the lines above are build/build.log)" >&2
  exit 1
fi
echo "build: done (build/)"
