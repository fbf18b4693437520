#!/usr/bin/env bash
# Makes a throw-away certificate authority and a server certificate for a shared test library
# tried on one PC: a PostgreSQL server on this machine, reached as localhost (or 127.0.0.1 or
# ::1), which stations check with sslmode=verify-full as they check the factory's server. For a
# trial only: the CA's key stays in DIR, so anyone who can read DIR can make certificates that
# the trial stations trust. Never give DIR's ca.crt to a station that uses the factory's server.
#
#   scripts/trial-library.sh [DIR]     makes DIR (default ./trial-library); refuses an existing one
#
# DIR then holds ca.crt (the stations' root.crt), server.crt and server.key (the server's), and
# ca.key. The lines printed at the end say where each goes.
set -euo pipefail
dir="${1:-trial-library}"
if [ -e "$dir" ]; then
  echo "trial-library: $dir exists already; give a new folder (nothing was changed)." >&2
  exit 1
fi
command -v openssl >/dev/null ||
  { echo "trial-library: openssl is not installed (apt-get install openssl)." >&2; exit 1; }
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"
log="$dir/openssl.log"
run() { "$@" >>"$log" 2>&1 || { cat "$log" >&2; echo "trial-library: $1 failed" >&2; exit 1; }; }

umask 077
run openssl req -x509 -new -newkey rsa:2048 -nodes -days 30 -subj "/CN=Quarvel trial CA" \
  -keyout "$dir/ca.key" -out "$dir/ca.crt" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
run openssl req -new -newkey rsa:2048 -nodes -subj "/CN=localhost" \
  -keyout "$dir/server.key" -out "$dir/server.csr"
printf '%s\n' "subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1" \
  "basicConstraints=critical,CA:FALSE" "extendedKeyUsage=serverAuth" >"$dir/server.ext"
run openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.crt" -CAkey "$dir/ca.key" \
  -CAcreateserial -days 30 -extfile "$dir/server.ext" -out "$dir/server.crt"
rm -f "$dir/server.csr" "$dir/server.ext" "$dir/ca.srl" "$log"
chmod 644 "$dir/ca.crt" "$dir/server.crt"

cat <<TEXT
trial-library: made a throw-away CA and a certificate for localhost in $dir (valid 30 days):
  ca.crt      the stations' ~/.postgresql/root.crt
  server.crt  the server's certificate, server.key its key
  ca.key      the CA's key; delete the folder after the trial

On this PC, as root (Debian 12's PostgreSQL 15, cluster main):
  install -o postgres -g postgres -m 600 $dir/server.key /etc/postgresql/15/main/trial.key
  install -o postgres -g postgres -m 644 $dir/server.crt /etc/postgresql/15/main/trial.crt
and in /etc/postgresql/15/main/postgresql.conf:
  ssl = on
  ssl_cert_file = '/etc/postgresql/15/main/trial.crt'
  ssl_key_file = '/etc/postgresql/15/main/trial.key'
For the user who runs the setup and the station:
  mkdir -p ~/.postgresql && cp $dir/ca.crt ~/.postgresql/root.crt
The station's address is then postgresql://station@localhost/quarvel?sslmode=verify-full
(README.md, "Many stations, one test library", "Trying it on one PC").
TEXT
