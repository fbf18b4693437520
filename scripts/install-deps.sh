#!/usr/bin/env bash
# Installs what the station needs to build, run and test on Debian 12. Quiet: apt's own lines go
# to a log, which is shown only when something fails.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-serialport-dev libsqlite3-dev
          libsodium-dev sqlite3
          libpq-dev postgresql  # the shared test library; the tests start a private server
          openssl               # scripts/trial-library.sh: a throw-away CA for a trial on one PC
          qt6-httpserver-dev qt6-websockets-dev  # quarvel-test-web (its CMake config needs both)
          chromium              # the web view's tests drive it headless
          fonts-liberation2
          libgl-dev xvfb xauth
          dpkg-dev file desktop-file-utils  # the package check: cpack -G DEB, dpkg-shlibdeps
          libtirpc-dev rpcsvc-proto         # VXI-11 gateways: ONC RPC and rpcgen
          clang-format clang-tidy)           # the lint in CI
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
log="$(mktemp -t quarvel-install-deps.XXXXXX.log)"
echo "install-deps: installing ${missing[*]} (a few minutes the first time; log: $log)"
if ! { $sudo apt-get update -qq &&
       DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"; } \
     >"$log" 2>&1; then
  cat "$log" >&2
  echo "install-deps: apt-get failed (the lines above are its log, $log)" >&2
  exit 1
fi
rm -f "$log"
