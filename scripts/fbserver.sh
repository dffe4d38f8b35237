#!/usr/bin/env bash
# A private Firebird server on 127.0.0.1 for the server-mode tests.
#
#   eval "$(scripts/fbserver.sh start)"   # prints only `export` lines on stdout
#   scripts/fbserver.sh stop               # idempotent
#
# The server lives in <build>/fbserver (build = $VELMORA_BUILD_DIR or ./build): its
# own firebird.conf, security database with a random SYSDBA password, lock folder
# and log. It listens on 127.0.0.1 only, on the first free port from 3051, and a
# watchdog ends it after VELMORA_FBSERVER_MAX_SECONDS (default 5400) so it never
# outlives a CI job that forgets to stop it.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_BUILD_DIR:-build}
case "$build" in
  /*) ;;
  *) build="$repo/$build" ;;
esac
dir="$build/fbserver"
fbroot=/usr/lib/x86_64-linux-gnu/firebird/3.0
server_bin=/usr/sbin/firebird
security_sql=/usr/share/firebird/3.0/security.sql
max_seconds=${VELMORA_FBSERVER_MAX_SECONDS:-5400}

log() { echo "fbserver: $*" >&2; }
die() { log "$*"; exit 1; }

port_open() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

running_pid() {
  [ -f "$dir/server.pid" ] || return 1
  local pid
  pid=$(cat "$dir/server.pid")
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && echo "$pid"
}

free_port() {
  local port
  for port in $(seq 3051 3150); do
    if ! port_open "$port"; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

make_root() {
  local port=$1 password=$2
  rm -rf "$dir"
  mkdir -p "$dir/lock" "$dir/intl" "$dir/plugins" "$dir/databases"
  chmod 700 "$dir"
  # The server reads its messages, plugins and character sets below its root;
  # the character set library must be a real copy (WIN1252 is not found otherwise).
  cp "$fbroot/firebird.msg" "$dir/"
  cp "$fbroot/intl/libfbintl.so" "$fbroot/intl/fbintl.conf" "$dir/intl/"
  for plugin in "$fbroot"/plugins/*; do
    ln -s "$plugin" "$dir/plugins/"
  done
  cp "$fbroot/plugins.conf" "$dir/" 2>/dev/null || true
  : > "$dir/databases.conf"
  cat > "$dir/firebird.conf" <<EOF
RemoteBindAddress = 127.0.0.1
RemoteServicePort = $port
SecurityDatabase = $dir/security3.fdb
ServerMode = Super
UdfAccess = None
EOF
  # Security database built with the embedded engine of this very root.
  local sql="$dir/make-security.sql"
  cat > "$sql" <<EOF
CREATE DATABASE '$dir/security3.fdb' USER 'SYSDBA';
INPUT '$security_sql';
CREATE OR ALTER USER SYSDBA PASSWORD '$password' USING PLUGIN Srp;
COMMIT;
EOF
  chmod 600 "$sql"
  if ! FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock" isql-fb -q -user SYSDBA -i "$sql" >"$dir/make-security.log" 2>&1; then
    cat "$dir/make-security.log" >&2
    rm -f "$sql"
    die "could not build the security database"
  fi
  rm -f "$sql"
}

print_exports() {
  cat "$dir/server.env"
}

start() {
  if running_pid >/dev/null && [ -f "$dir/server.env" ]; then
    log "already running (pid $(cat "$dir/server.pid"))"
    print_exports
    return 0
  fi
  [ -x "$server_bin" ] || die "$server_bin not found (package firebird3.0-server)"
  command -v isql-fb >/dev/null || die "isql-fb not found (package firebird3.0-utils)"

  local port password
  port=$(free_port) || die "no free port between 3051 and 3150"
  password=$(head -c 18 /dev/urandom | od -An -tx1 | tr -d ' \n')
  make_root "$port" "$password"

  # `timeout` is the watchdog: it ends the server when the time is up and passes
  # our SIGTERM on to it. No descriptor of ours stays open, so `$(...)` returns.
  FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock" \
    timeout --kill-after=20 "$max_seconds" "$server_bin" -p "$port" \
    </dev/null >"$dir/server.log" 2>&1 &
  local pid=$!
  echo "$pid" > "$dir/server.pid"

  local waited=0
  until port_open "$port"; do
    if ! kill -0 "$pid" 2>/dev/null; then
      cat "$dir/server.log" >&2 || true
      rm -f "$dir/server.pid"
      die "the server stopped while starting"
    fi
    if [ "$waited" -ge 300 ]; then
      kill -TERM "$pid" 2>/dev/null || true
      rm -f "$dir/server.pid"
      die "the server did not open port $port within 30 s"
    fi
    sleep 0.1
    waited=$((waited + 1))
  done

  umask 077
  cat > "$dir/server.env" <<EOF
export VELMORA_TEST_SERVER=127.0.0.1/$port
export VELMORA_TEST_SERVER_PASSWORD=$password
export VELMORA_TEST_SERVER_DIR=$dir/databases
EOF
  log "running on 127.0.0.1/$port (pid $pid, folder $dir)"
  print_exports
}

stop() {
  local pid
  if ! pid=$(running_pid); then
    rm -f "$dir/server.pid" "$dir/server.env"
    log "not running"
    return 0
  fi
  kill -TERM "$pid" 2>/dev/null || true
  local waited=0
  while kill -0 "$pid" 2>/dev/null; do
    if [ "$waited" -ge 300 ]; then
      log "no exit after 30 s; killing"
      pkill -KILL -P "$pid" 2>/dev/null || true  # the server under the watchdog
      kill -KILL "$pid" 2>/dev/null || true
      break
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  rm -f "$dir/server.pid" "$dir/server.env"
  log "stopped"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
