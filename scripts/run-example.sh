#!/usr/bin/env bash
# Installs, builds and starts the station in station/, a station directory made once from
# examples/station/ (later runs keep what the user changed there).
set -euo pipefail
cd "$(dirname "$0")/.."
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
