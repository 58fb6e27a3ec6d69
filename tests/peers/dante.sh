#!/bin/bash
# dante (danted) as SOCKS 4 and 5 proxies on loopback: 11080 takes "username none"
# (SOCKS 4, SOCKS 5 without or with a login), 11081 only "username". The login is the
# system user orvsocks with password orvsocks-pw, created here.
source "$(dirname "$0")/lib.sh"

write_conf() {  # file port methods
  cat > "$1" <<CONF
logoutput: $(dirname "$1")/sockd-$2.log
internal: 127.0.0.1 port = $2
external: 127.0.0.1
clientmethod: none
socksmethod: $3
user.privileged: root
user.unprivileged: nobody
client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }
socks pass { from: 127.0.0.0/8 to: 127.0.0.0/8 log: connect }
socks block { from: 0.0.0.0/0 to: 0.0.0.0/0 }
CONF
}

peer_start() {
  local dir=$1
  peer_wait_port_free 127.0.0.1 11080 60
  peer_wait_port_free 127.0.0.1 11081 60
  id orvsocks >/dev/null 2>&1 || useradd -M -s /usr/sbin/nologin orvsocks
  echo "orvsocks:orvsocks-pw" | chpasswd
  write_conf "$dir/open.conf" 11080 "username none"
  write_conf "$dir/login.conf" 11081 "username"
  danted -f "$dir/open.conf" -p "$dir/open.pid" > "$dir/open.out" 2>&1 &
  echo $! > "$dir/pid"
  danted -f "$dir/login.conf" -p "$dir/login.pid" > "$dir/login.out" 2>&1 &
  echo $! > "$dir/pid2"
  echo 11080 > "$dir/port"
  echo 11081 > "$dir/login_port"
  peer_wait_tcp 127.0.0.1 11080 30 && peer_wait_tcp 127.0.0.1 11081 30
}

# The second server's pid file; peer_main stops the first.
peer_stop() { peer_stop_pid "$1" pid2; }

peer_main "$@"
