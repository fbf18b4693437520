#!/usr/bin/env bash
# Checks the station's sources against the tree's .clang-format and .clang-tidy: a formatting
# difference or a clang-tidy finding fails. Needs a configured build/ (compile_commands.json).
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
echo "lint: clang-format on ${#sources[@]} files"
clang-format --dry-run --Werror "${sources[@]}"

mapfile -t units < <(git ls-files 'src/*.cpp')
echo "lint: clang-tidy on ${#units[@]} files"
report="$(mktemp)"
trap 'rm -f "$report"' EXIT
status=0
printf '%s\n' "${units[@]}" |
  xargs -P "$(nproc)" -n 4 clang-tidy -p build --quiet >"$report" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  grep -v 'warnings generated' "$report" >&2 || true
  echo "lint: clang-tidy found problems (above)" >&2
  exit 1
fi
echo "lint: clean"
