#!/usr/bin/env bash
# Builds the station and its tests with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-sanitize/ and runs every test there. Any report fails the run, leaks included; the few
# leaks that belong to system libraries (fonts, the X and GL stacks) are listed in
# scripts/lsan-suppressions.txt. Quiet as scripts/test.sh is: a line per step, and the whole
# output of a step that fails (build-sanitize/build.log, build-sanitize/ctest.log).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
mkdir -p build-sanitize
if ! { cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUARVEL_SANITIZE=ON \
         -DQUARVEL_WERROR=ON "$@" && cmake --build build-sanitize; } >build-sanitize/build.log 2>&1
then
  cat build-sanitize/build.log >&2
  echo "test-sanitized: build failed (the lines above are build-sanitize/build.log)" >&2
  exit 1
fi
echo "test-sanitized: built (build-sanitize/)"
cd build-sanitize
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan-suppressions.txt:print_suppressions=0"
if QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 >ctest.log 2>&1; then
  grep -E '^[0-9]+% tests passed|^Total Test time' ctest.log
else
  cat ctest.log >&2
  echo "test-sanitized: some tests failed (the lines above are build-sanitize/ctest.log)" >&2
  exit 1
fi
