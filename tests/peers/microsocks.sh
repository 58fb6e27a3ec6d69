#!/bin/bash
# microsocks as a second SOCKS 5 proxy on loopback: 11082 without a login, 11083 with
# user orvms and password orvms-pw.
source "$(dirname "$0")/lib.sh"

peer_start() {
  local dir=$1
  peer_wait_port_free 127.0.0.1 11082 60
  microsocks -i 127.0.0.1 -p 11082 > "$dir/open.out" 2>&1 &
  echo $! > "$dir/pid"
  microsocks -i 127.0.0.1 -p 11083 -u orvms -P orvms-pw > "$dir/login.out" 2>&1 &
  echo $! > "$dir/pid2"
  echo 11082 > "$dir/port"
  echo 11083 > "$dir/login_port"
  peer_wait_tcp 127.0.0.1 11082 30 && peer_wait_tcp 127.0.0.1 11083 30
}

# The second server's pid file; peer_main stops the first.
peer_stop() { peer_stop_pid "$1" pid2; }

peer_main "$@"
