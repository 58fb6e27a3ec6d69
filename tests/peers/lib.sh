# Helpers for the peer scripts. Source it; then call peer_main "$@" after defining
# peer_start (runs in STATE_DIR, must start the server in the background and echo its PID).
set -euo pipefail

# peer_wait_tcp HOST PORT [SECONDS]
peer_wait_tcp() {
  local host=$1 port=$2 limit=${3:-30} i
  for ((i = 0; i < limit * 10; i++)); do
    (exec 3<>"/dev/tcp/$host/$port") 2>/dev/null && return 0
    sleep 0.1
  done
  echo "peer: $host:$port did not open within ${limit}s" >&2
  return 1
}

# peer_wait_port_free HOST PORT [SECONDS]: for a server on a fixed port. A port that still
# answers after this run's own leftovers were stopped belongs to another run (another build
# tree): wait (bounded) until it is given up instead of testing against that server.
peer_wait_port_free() {
  local host=$1 port=$2 limit=${3:-60} i
  for ((i = 0; i < limit * 10; i++)); do
    (exec 3<>"/dev/tcp/$host/$port") 2>/dev/null || return 0
    sleep 0.1
  done
  echo "peer: $host:$port is still held by another server after ${limit}s" >&2
  return 1
}

# peer_wait_udp_free PORT [SECONDS]: the same for a UDP port, which no connect can probe:
# wait (bounded) until no socket is bound to it (ss, from iproute2).
peer_wait_udp_free() {
  local port=$1 limit=${2:-60} i
  for ((i = 0; i < limit * 10; i++)); do
    [ -z "$(ss -Hunl "sport = :$port" 2>/dev/null)" ] && return 0
    sleep 0.1
  done
  echo "peer: udp port $port is still held by another server after ${limit}s" >&2
  return 1
}

# peer_wait_trap_probe HOST PORT LOG: an snmptrapd is ready once a probe trap (v2c,
# community public) sent to it shows up in LOG; PID file ./pid names it. Bounded at 30 s.
peer_wait_trap_probe() {
  local host=$1 port=$2 log=$3 i
  for ((i = 0; i < 150; i++)); do
    MIBS= snmptrap -v 2c -c public -m '' "$host:$port" '' .1.3.6.1.4.1.99999.0.1 >/dev/null 2>&1 || true
    grep -q '99999' "$log" 2>/dev/null && return 0
    kill -0 "$(cat pid)" 2>/dev/null || break
    sleep 0.2
  done
  echo "peer: snmptrapd on $host:$port did not log a probe trap within 30s" >&2
  cat snmptrapd.out "$log" >&2 || true
  return 1
}

# peer_remove_root DIR: removes the directory outside DIR that DIR/root names.
peer_remove_root() {
  local dir=$1
  [ -f "$dir/root" ] || return 0
  rm -rf "$(cat "$dir/root")"
  rm -f "$dir/root"
}

# peer_wait_file PATH [SECONDS]
peer_wait_file() {
  local path=$1 limit=${2:-30} i
  for ((i = 0; i < limit * 10; i++)); do
    [ -e "$path" ] && return 0
    sleep 0.1
  done
  echo "peer: $path did not appear within ${limit}s" >&2
  return 1
}

# peer_stop_pid DIR [PIDFILE]: ends the process whose id DIR/PIDFILE (default pid) holds.
peer_stop_pid() {
  local dir=$1 file=${2:-pid} pid
  [ -f "$dir/$file" ] || return 0
  pid=$(cat "$dir/$file")
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
  rm -f "$dir/$file"
}

peer_main() {
  local action=$1 dir=$2
  case "$action" in
    start)
      # A run that was never stopped may have left its processes: stop them all before
      # their pid files go with the directory.
      if declare -F peer_stop >/dev/null; then peer_stop "$dir"; fi
      peer_stop_pid "$dir"
      rm -rf "$dir"
      # Servers that drop to their own users must be able to pass every directory above.
      (umask 022 && mkdir -p "$dir")
      (cd "$dir" && peer_start "$dir")
      ;;
    stop)
      if declare -F peer_stop >/dev/null; then peer_stop "$dir"; fi
      peer_stop_pid "$dir"
      ;;
    *) echo "usage: $0 start|stop STATE_DIR" >&2; exit 2 ;;
  esac
}

# peer_make_ca DIR: a test CA made now (ca.pem, ca.key) and leaf certificates signed by it,
# each NAME.pem with NAME.key: localhost (DNS:localhost, IP:127.0.0.1, IP:::1), expired (the
# same names, valid only in 2020), otherhost (DNS:otherhost.invalid); selfsigned (localhost,
# signed by itself); otherca.pem, a second CA that signed none of them.
peer_make_ca() {
  local d=$1
  mkdir -p "$d/newcerts"
  (
    cd "$d"
    : > index.txt; echo 1000 > serial
    cat > ca.cnf <<CNF
[ca]
default_ca = test_ca
[test_ca]
dir = $d
database = \$dir/index.txt
new_certs_dir = \$dir/newcerts
serial = \$dir/serial
default_md = sha256
policy = any
copy_extensions = copy
unique_subject = no
[any]
commonName = supplied
[v3_leaf]
basicConstraints = CA:FALSE
keyUsage = digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
CNF
    openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 3 \
      -subj "/CN=ORVNotify test CA" -addext "basicConstraints=critical,CA:TRUE" \
      -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
    openssl req -x509 -newkey rsa:2048 -nodes -keyout otherca.key -out otherca.pem -days 3 \
      -subj "/CN=ORVNotify other CA" -addext "basicConstraints=critical,CA:TRUE" \
      -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
    leaf() {  # name san [startdate enddate]
      openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/CN=$1" \
        -addext "subjectAltName=$2" 2>/dev/null
      local dates=(-days 3)
      [ -n "${3:-}" ] && dates=(-startdate "$3" -enddate "$4")
      openssl ca -batch -config ca.cnf -extensions v3_leaf -cert ca.pem -keyfile ca.key \
        -in "$1.csr" -out "$1.pem" -notext "${dates[@]}" 2>/dev/null
    }
    leaf localhost "DNS:localhost,IP:127.0.0.1,IP:::1"
    leaf expired "DNS:localhost,IP:127.0.0.1,IP:::1" 20200101000000Z 20210101000000Z
    leaf otherhost "DNS:otherhost.invalid"
    openssl req -x509 -newkey rsa:2048 -nodes -keyout selfsigned.key -out selfsigned.pem -days 3 \
      -subj "/CN=localhost" -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" 2>/dev/null
  )
}
