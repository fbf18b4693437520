#!/usr/bin/env bash
# A private PostgreSQL server for the tests, on 127.0.0.1 and a free port, with its data in a
# temporary folder. It uses Debian's postgresql package and installs nothing itself.
#
#   pg-server.sh start DIR    initdb and start; writes DIR/uri (the superuser's address)
#   pg-server.sh stop DIR     stop the server and remove its data
#   pg-server.sh pause DIR    stop the server, keeping its data and port
#   pg-server.sh resume DIR   start it again after pause
#
# QUARVEL_PG_MAX_CONNECTIONS sets the server's max_connections (200 unless set), for a benchmark
# that runs many stations (two connections each) against it.
#
# Without the package, start writes DIR/unavailable with the reason and succeeds, so that the tests
# that need a server are skipped with that reason; with the package, a server that fails to start
# fails the run.
set -euo pipefail

command=${1:?usage: pg-server.sh start|stop|pause|resume DIR}
dir=${2:?usage: pg-server.sh start|stop|pause|resume DIR}

bindir=""
for candidate in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
  if [ -x "$candidate/initdb" ] && [ -x "$candidate/pg_ctl" ]; then bindir=$candidate; break; fi
done

# Runs a server program as the postgres user when this is root (the server refuses to run as
# root), as this user otherwise.
as_server_user() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

pg_ctl_stop() {
  local data=$1
  [ -f "$data/postmaster.pid" ] || return 0
  as_server_user "$bindir/pg_ctl" -D "$data" -m immediate -w -t 30 stop >/dev/null 2>&1 || true
}

start_server() {
  local data=$1 port=$2 sockets=$3
  as_server_user "$bindir/pg_ctl" -D "$data" -l "$data/server.log" -w -t 30 \
    -o "-p $port -k $sockets -c listen_addresses=127.0.0.1 -c fsync=off \
        -c synchronous_commit=off -c full_page_writes=off \
        -c max_connections=${QUARVEL_PG_MAX_CONNECTIONS:-200}" \
    start >/dev/null
}

port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

case "$command" in
  start)
    if [ -f "$dir/datadir" ]; then "$0" stop "$dir"; fi
    mkdir -p "$dir"
    rm -f "$dir/uri" "$dir/unavailable"
    if [ -z "$bindir" ]; then
      echo "PostgreSQL's server programs (Debian package postgresql) are not installed" \
        > "$dir/unavailable"
      echo "pg-server: $(cat "$dir/unavailable"): the tests that need a server are skipped"
      exit 0
    fi
    if [ "$(id -u)" -eq 0 ] && ! id postgres >/dev/null 2>&1; then
      echo "pg-server: the user postgres (made by the postgresql package) does not exist" >&2
      exit 1
    fi
    data=$(mktemp -d /tmp/quarvel-pg.XXXXXX)
    chmod 700 "$data"
    [ "$(id -u)" -eq 0 ] && chown postgres: "$data"
    echo "$data" > "$dir/datadir"
    as_server_user "$bindir/initdb" -D "$data/db" -U postgres -A trust -E UTF8 \
      --locale=C.UTF-8 >/dev/null
    for attempt in 1 2 3 4 5 6 7 8; do
      port=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
      port_in_use "$port" && continue
      if start_server "$data/db" "$port" "$data"; then
        echo "$port" > "$dir/port"
        echo "postgresql://postgres@127.0.0.1:$port/postgres" > "$dir/uri"
        echo "pg-server: running on 127.0.0.1:$port, data in $data"
        exit 0
      fi
    done
    echo "pg-server: the server did not start; its log:" >&2
    cat "$data/db/server.log" >&2 || true
    exit 1
    ;;
  stop)
    [ -f "$dir/datadir" ] || exit 0
    data=$(cat "$dir/datadir")
    [ -n "$bindir" ] && pg_ctl_stop "$data/db"
    case "$data" in /tmp/quarvel-pg.*) rm -rf "$data" ;; esac
    rm -f "$dir/datadir" "$dir/uri" "$dir/port"
    ;;
  pause)
    data=$(cat "$dir/datadir")
    as_server_user "$bindir/pg_ctl" -D "$data/db" -m fast -w -t 30 stop >/dev/null
    ;;
  resume)
    data=$(cat "$dir/datadir")
    start_server "$data/db" "$(cat "$dir/port")" "$data"
    ;;
  *)
    echo "usage: pg-server.sh start|stop|pause|resume DIR" >&2
    exit 2
    ;;
esac
