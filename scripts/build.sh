#!/usr/bin/env bash
# Builds the station and its tests into build/. The compiler's lines go to build/build.log and are
# shown only when the build fails; a long build prints how far it has come every tenth of the way
# (a first build on two cores takes several minutes). QUARVEL_WERROR=ON (as CI sets it) turns the
# station's own warnings into errors; unset, the build keeps what build/ was configured with.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# Reads the build tool's "[done/all] ..." lines and prints a line at each further tenth.
progress() {
  awk -F'[][/]' '/^\[[0-9]+\/[0-9]+\]/ && $3 >= 20 {
    tenth = int($2 * 10 / $3)
    if (tenth > shown) { shown = tenth; printf "build: %d of %d steps\n", $2, $3; fflush() }
  }'
}

if ! { cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
         ${QUARVEL_WERROR:+-DQUARVEL_WERROR="$QUARVEL_WERROR"} "${launcher[@]}" "$@" &&
       cmake --build build; } 2>&1 | tee build/build.log | progress; then
  cat build/build.log >&2
  echo "build: failed (the lines above are build/build.log)" >&2
  exit 1
fi
echo "build: done (build/)"
