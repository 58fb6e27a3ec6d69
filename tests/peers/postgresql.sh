#!/usr/bin/env bash
# PostgreSQL as the real database of the outbox's shared store: a private cluster made
# with initdb in STATE_DIR/data, run in the foreground as the postgres user on a free
# loopback port (127.0.0.1) and a socket in STATE_DIR, trust authentication on loopback
# only. Values for tests: port, uri (postgresql://postgres@127.0.0.1:PORT/postgres),
# psql (the client's path).
source "$(dirname "$0")/lib.sh"

PG_BIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)

peer_start() {
  local dir=$1 port
  [ -x "$PG_BIN/postgres" ] || { echo "peer postgresql: no server under /usr/lib/postgresql" >&2; return 1; }
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  mkdir -p data
  chown postgres:postgres "$dir" data
  chmod 0700 data
  runuser -u postgres -- "$PG_BIN/initdb" -D "$dir/data" -U postgres --auth=trust -E UTF8 --locale=C \
    > initdb.log 2>&1
  cat >> data/postgresql.conf <<CONF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$dir'
max_connections = 100
shared_buffers = 32MB
logging_collector = off
CONF
  cat > data/pg_hba.conf <<CONF
local all all trust
host all all 127.0.0.1/32 trust
CONF
  runuser -u postgres -- "$PG_BIN/postgres" -D "$dir/data" > "$dir/server.log" 2>&1 &
  echo $! > pid
  echo "$port" > port
  echo "postgresql://postgres@127.0.0.1:$port/postgres" > uri
  command -v psql > psql
  peer_wait_tcp 127.0.0.1 "$port" 60
  # Accepting connections, not only listening.
  for _ in $(seq 100); do
    psql "postgresql://postgres@127.0.0.1:$port/postgres" -qtAc 'SELECT 1' >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "peer postgresql: the server does not answer queries" >&2
  return 1
}

# A fast shutdown (SIGINT) ends the sessions of killed workers instead of waiting for them.
peer_stop() {
  local dir=$1
  [ -f "$dir/pid" ] && kill -INT "$(cat "$dir/pid")" 2>/dev/null || true
}

peer_main "$@"
