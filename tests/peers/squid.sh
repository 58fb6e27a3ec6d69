#!/bin/bash
# squid as an HTTP proxy on loopback: 18128 open, 18129 asks for Digest (digest_file_auth)
# first and Basic (basic_ncsa_auth) second, 18130 for NTLM alone (ntlm_fake_auth, squid's
# test helper, shipped in the squid package: it accepts any user whose type 3 message
# decodes, and logs the NTLM messages it reads to cache.log). User orvuser, password orvpass.
source "$(dirname "$0")/lib.sh"

peer_start() {
  local dir=$1 r
  peer_wait_port_free 127.0.0.1 18128 60
  r=$(mktemp -d /tmp/orv-squid.XXXXXX)
  chmod 755 "$r"
  echo "$r" > "$dir/root"
  htpasswd -bc "$r/basic.users" orvuser orvpass 2>/dev/null
  echo "orvuser:orvpass" > "$r/digest.users"
  cat > "$r/squid.conf" <<CONF
http_port 127.0.0.1:18128 name=open
http_port 127.0.0.1:18129 name=auth
http_port 127.0.0.1:18130 name=ntlm
pid_filename $r/squid.pid
access_log stdio:$r/access.log
cache_log $r/cache.log
cache_store_log none
coredump_dir $r
cache deny all
cache_mem 8 MB
visible_hostname orvsquid
shutdown_lifetime 1 seconds
dns_v4_first on
auth_param digest program /usr/lib/squid/digest_file_auth $r/digest.users
auth_param digest children 2 startup=1
auth_param digest realm orvproxy
auth_param basic program /usr/lib/squid/basic_ncsa_auth $r/basic.users
auth_param basic children 2 startup=1
auth_param basic realm orvproxy
auth_param ntlm program /usr/lib/squid/ntlm_fake_auth -v
auth_param ntlm children 2 startup=1
acl openport myportname open
acl authport myportname auth
acl ntlmport myportname ntlm
acl loopback src 127.0.0.0/8
acl authed proxy_auth REQUIRED
acl CONNECT method CONNECT
auth_schemes ntlm ntlmport
auth_schemes digest,basic authport
http_access allow loopback openport
http_access allow loopback authport authed
http_access allow loopback ntlmport authed
http_access deny all
CONF
  chmod -R a+rX "$r"
  chown -R proxy:proxy "$r" 2>/dev/null || true
  squid -N -f "$r/squid.conf" > "$dir/squid.out" 2>&1 &
  echo $! > "$dir/pid"
  echo 18128 > "$dir/port"
  echo 18129 > "$dir/auth_port"
  echo 18130 > "$dir/ntlm_port"
  echo "$r/cache.log" > "$dir/cache_log"
  peer_wait_tcp 127.0.0.1 18128 30 && peer_wait_tcp 127.0.0.1 18129 30 && peer_wait_tcp 127.0.0.1 18130 30
  # It answers its ports a moment before it serves.
  local i
  for ((i = 0; i < 50; i++)); do
    curl -s -o /dev/null --max-time 2 -x http://127.0.0.1:18128 http://127.0.0.1:18128/ && return 0
    sleep 0.2
  done
  echo "peer: squid did not serve within 10s" >&2
  return 1
}

peer_stop() {
  local dir=$1
  peer_stop_pid "$dir"
  peer_remove_root "$dir"
}

peer_main "$@"
