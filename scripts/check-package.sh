#!/usr/bin/env bash
# Builds the Debian package from a configured build directory (default build/), unpacks it into a
# scratch root and runs the installed programs from there: the setup command on a new directory
# (made, then refused the second time with nothing changed), the bus tool on it, and the launcher
# with a fresh $HOME.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$repo/build}" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

fail() { echo "check-package: $*" >&2; exit 1; }

echo "check-package: building the package"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
debs=("$scratch"/out/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then fail "expected one .deb in $scratch/out"; fi
deb="${debs[0]}"
echo "check-package: $(basename "$deb")"

# The declared dependencies: what the programs link, Qt's platform plugins and the PostgreSQL
# client, which the programs load when they reach a shared test library.
depends="$(dpkg-deb -f "$deb" Depends)"
for needed in libqt6widgets6 libqt6gui6 libqt6core6 libsqlite3-0 libsodium23 qt6-qpa-plugins \
              libpq5; do
  grep -q "\b$needed\b" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
# Every dependency can be had: apt-get's simulation resolves the package as it would install it.
apt-get install --simulate -qq "$deb" >"$scratch/apt.log" 2>&1 ||
  { cat "$scratch/apt.log" >&2; fail "apt-get cannot resolve the package's dependencies"; }

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
for file in usr/bin/quarvel-test usr/bin/quarvel-test-setup usr/bin/quarvel-test-station \
            usr/bin/quarvel-test-library usr/bin/quarvel-test-web usr/bin/quarvel-test-bus \
            usr/share/doc/quarvel-test/README.md usr/share/applications/quarvel-test.desktop \
            usr/share/applications/quarvel-bus-explorer.desktop \
            usr/share/icons/hicolor/scalable/apps/quarvel-test.svg \
            usr/lib/quarvel-test/libquarvel-bus-links.so; do
  [ -e "$root/$file" ] || fail "the package lacks /$file"
done
for program in quarvel-test quarvel-test-setup quarvel-test-station quarvel-test-library \
               quarvel-test-web quarvel-test-bus; do
  [ -x "$root/usr/bin/$program" ] || fail "/usr/bin/$program is not executable"
done
file -b "$root/usr/bin/quarvel-test-setup" | grep -q 'ELF' ||
  fail "quarvel-test-setup is no program"
# A station on a SQLite file without adapters starts without the PostgreSQL client, the adapters'
# and gateways' modules and the libraries they bring: they are loaded when first needed.
for program in quarvel-test quarvel-test-bus; do
  if readelf -d "$root/usr/bin/$program" |
      grep -qE 'NEEDED.*(libpq|libQt6Network|libQt6SerialPort|libtirpc)'; then
    fail "/usr/bin/$program links a library that it should load only when first needed"
  fi
done
if command -v desktop-file-validate >/dev/null; then
  for entry in quarvel-test quarvel-bus-explorer; do
    desktop-file-validate "$root/usr/share/applications/$entry.desktop" ||
      fail "the desktop entry $entry.desktop is not valid"
  done
fi
grep -qx 'Exec=quarvel-test-station' "$root/usr/share/applications/quarvel-test.desktop" ||
  fail "the desktop entry does not start the launcher"
grep -qx 'Name=Quarvel Bus Explorer' "$root/usr/share/applications/quarvel-bus-explorer.desktop" ||
  fail "the Bus Explorer's desktop entry has another name"
grep -qx 'Exec=quarvel-test-station --bus-explorer' \
  "$root/usr/share/applications/quarvel-bus-explorer.desktop" ||
  fail "the Bus Explorer's desktop entry does not start the launcher for it"

# The installed setup command, run from its installed place, with no source tree at hand.
setup="$root/usr/bin/quarvel-test-setup"
"$setup" --help | grep -q 'Usage: quarvel-test-setup DIR' || fail "--help shows no usage"
if "$setup" >/dev/null 2>&1; then fail "a call without a directory was accepted"; fi
station="$scratch/station"
(cd / && "$setup" "$station" >"$scratch/setup.log" 2>&1) ||
  { cat "$scratch/setup.log" >&2; fail "the setup command failed"; }
for name in CommandsParams.ini CommandsPos.ini Commands.db QuarvelHelp.txt QuarvelTest.project; do
  [ -s "$station/$name" ] || fail "the new station lacks $name"
done
printf 'Commands.db\r\n' | cmp -s - "$station/CommandsPos.ini" || fail "CommandsPos.ini is wrong"
[ "$(sed -n 7p "$station/CommandsParams.ini")" != "mandolin"$'\r' ] ||
  fail "the password is stored in the clear"
[ "$(sqlite3 "$station/Commands.db" "SELECT count(*) FROM Commands")" = 0 ] ||
  fail "the new database is not empty"
sqlite3 "$station/Commands.db" "PRAGMA index_list(Commands)" | grep -q '|CmdID|' ||
  fail "the new database has no index CmdID"
before="$(cd "$station" && sha256sum -- * | sort)"
if "$setup" "$station" 2>"$scratch/refused.txt"; then fail "a second setup was not refused"; fi
grep -q 'already holds' "$scratch/refused.txt" || fail "the refusal does not say why"
[ "$(cd "$station" && sha256sum -- * | sort)" = "$before" ] || fail "a refused setup changed files"

# The installed library tool on the new station: --help, then a test imported, exported and in
# the history; the README it installs describes it.
library="$root/usr/bin/quarvel-test-library"
"$library" --help | grep -q 'Usage: quarvel-test-library' || fail "the library tool shows no usage"
grep -q '^## The test library tool' "$root/usr/share/doc/quarvel-test/README.md" ||
  fail "the installed README does not describe the library tool"
status=0
"$library" --station "$station" bogus >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "a wrong call of the library tool ended with $status, not 2"
printf 'CmdID,CommandDetail0,CommandDetail1,Instructions\r\nPKG-1,*RST,READ?,"a, b"\r\n' \
  >"$scratch/tests.csv"
[ "$("$library" --station "$station" import "$scratch/tests.csv")" = \
  "1 added, 0 changed, 0 unchanged" ] || fail "the library tool did not import"
"$library" --station "$station" export - | cmp -s - "$scratch/tests.csv" ||
  fail "the library tool exported other bytes than it imported"
"$library" --station "$station" history PKG-1 | grep -q 'add  "PKG-1"' ||
  fail "the import is not in the change history"

# The installed bus tool on the new station: its simulated board 0 answers a query.
bus="$root/usr/bin/quarvel-test-bus"
"$bus" --help | grep -q 'Usage: quarvel-test-bus' || fail "the bus tool shows no usage"
[ "$("$bus" -C "$station" query 0 5 '*IDN?')" = "Quarvel,Simulated instrument,0-5,1.0" ] ||
  fail "the bus tool got no answer from the new station's simulated board"
# A board table naming an adapter loads the installed library of adapter and gateway boards.
cp "$station/GpibBoards.ini" "$scratch/GpibBoards.ini"
printf '0=simulated\r\n1=prologix-tcp 127.0.0.1:1234\r\n' >"$station/GpibBoards.ini"
[ "$("$bus" -C "$station" query 0 5 '*IDN?' 2>"$scratch/links.log")" = \
  "Quarvel,Simulated instrument,0-5,1.0" ] ||
  { cat "$scratch/links.log" >&2; fail "the bus tool could not read a table naming an adapter"; }
cp "$scratch/GpibBoards.ini" "$station/GpibBoards.ini"

# The launcher with a fresh home: it makes ~/QuarvelStation and starts the station there, which
# then runs until it is stopped (a quick exit means it failed to start).
home="$scratch/home"
mkdir -p "$home"
status=0
HOME="$home" QT_QPA_PLATFORM=offscreen timeout 5 "$root/usr/bin/quarvel-test-station" \
  >"$scratch/launcher.log" 2>&1 || status=$?
[ "$status" -eq 124 ] || { cat "$scratch/launcher.log" >&2; fail "the station ended with $status"; }
[ -s "$home/QuarvelStation/CommandsParams.ini" ] || fail "the launcher made no ~/QuarvelStation"
# The Bus Explorer's entry runs the bus tool without a command in the station; with no display
# to open its window on, the tool says so and ends with the usage status.
status=0
HOME="$home" QT_QPA_PLATFORM=offscreen timeout 5 \
  "$root/usr/bin/quarvel-test-station" --bus-explorer >"$scratch/explorer.log" 2>&1 || status=$?
if [ "$status" -ne 2 ] || ! grep -q 'window opens only on a display' "$scratch/explorer.log"; then
  cat "$scratch/explorer.log" >&2
  fail "the Bus Explorer's launcher ended with $status"
fi

# A launcher failure is said, with a status, not lost (the menu entry shows it in a box as well).
touch "$scratch/a-file"
if env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/quarvel-test-station" "$scratch/a-file" \
    >"$scratch/launcher-failed.log" 2>&1; then
  fail "the launcher started a station in a file"
fi
grep -q 'cannot enter the station directory' "$scratch/launcher-failed.log" ||
  { cat "$scratch/launcher-failed.log" >&2; fail "the launcher's failure says nothing"; }

echo "check-package: the package installs and its setup command works"
