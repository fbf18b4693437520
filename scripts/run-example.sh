#!/usr/bin/env bash
# Installs, builds and starts the station in station/, a station directory made once from
# examples/station/ (later runs keep what the user changed there).
set -euo pipefail
cd "$(dirname "$0")/.."
# The station is a desktop program: without a display Qt would only say that it found no
# platform plugin to use.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run-example: the station is a desktop program and needs a graphical desktop, but this" >&2
  echo "session has none (neither DISPLAY nor WAYLAND_DISPLAY is set). Run it on the desktop," >&2
  echo "or give it a virtual display: xvfb-run scripts/run-example.sh" >&2
  exit 1
fi
scripts/install-deps.sh
scripts/build.sh
if [ ! -d station ]; then
  mkdir -p station.new
  cp examples/station/CommandsParams.ini examples/station/CommandsPos.ini examples/station/GpibBoards.ini \
     examples/station/QuarvelHelp.txt examples/station/QuarvelTest.project station.new/
  sqlite3 station.new/Commands.db < examples/station/Commands.sql
  mv station.new station
fi
cd station
exec ../build/quarvel-test
