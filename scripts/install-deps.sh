#!/usr/bin/env bash
# Installs what the station needs to build, run and test on Debian 12.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-serialport-dev libsqlite3-dev
          libsodium-dev sqlite3
          libpq-dev postgresql  # the shared test library; the tests start a private server
          fonts-liberation2
          libgl-dev xvfb xauth
          dpkg-dev file desktop-file-utils  # the package check: cpack -G DEB, dpkg-shlibdeps
          clang-format clang-tidy)           # the lint in CI
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
