#!/usr/bin/env bash
# rsyslogd in the foreground with network inputs only (no /dev/log, so it runs beside the
# rsyslog peer): RFC 5426 UDP on 127.0.0.1 port 10514, RFC 6587 TCP on 10515 and RFC 5425
# TLS on 16514 (imtcp with the OpenSSL stream driver, a CA made at start) and mutual TLS
# on 16515 (a client certificate of that CA required). Every record
# goes to STATE_DIR/messages, one line each:
#   INPUT|PRI|FACILITY|SEVERITY|APP-NAME|STRUCTURED-DATA|MSG
# Values for tests: file, ca_file (the CA that signed the server's certificate),
# other_ca_file (one that did not), client_cert and client_key (a client certificate of
# the CA), udp_port, tcp_port, tls_port, mtls_port.
source "$(dirname "$0")/lib.sh"

UDP_PORT=10514
TCP_PORT=10515
TLS_PORT=16514
MTLS_PORT=16515

# client.pem and client.key in DIR: a client certificate (clientAuth) signed by DIR/ca.pem.
make_client_cert() {
  local d=$1
  (
    cd "$d"
    openssl req -newkey rsa:2048 -nodes -keyout client.key -out client.csr -subj "/CN=orvnotify-client" 2>/dev/null
    printf 'basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=clientAuth\n' >client.ext
    openssl x509 -req -in client.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 3 -extfile client.ext \
      -out client.pem 2>/dev/null
  )
}

peer_start() {
  local dir=$1
  peer_wait_udp_free "$UDP_PORT"
  peer_wait_port_free 127.0.0.1 "$TCP_PORT"
  peer_wait_port_free 127.0.0.1 "$TLS_PORT"
  peer_wait_port_free 127.0.0.1 "$MTLS_PORT"
  peer_make_ca "$dir/ca"
  make_client_cert "$dir/ca"
  mkdir -p "$dir/work"
  cat >"$dir/rsyslog.conf" <<CONF
global(workDirectory="$dir/work" maxMessageSize="64k"
       defaultNetstreamDriverCAFile="$dir/ca/ca.pem"
       defaultNetstreamDriverCertFile="$dir/ca/localhost.pem"
       defaultNetstreamDriverKeyFile="$dir/ca/localhost.key")
module(load="imudp")
module(load="imtcp")
input(type="imudp" address="127.0.0.1" port="$UDP_PORT" name="udp" rateLimit.interval="0")
input(type="imtcp" address="127.0.0.1" port="$TCP_PORT" name="tcp")
input(type="imtcp" address="127.0.0.1" port="$TLS_PORT" name="tls"
      streamDriver.name="ossl" streamDriver.mode="1" streamDriver.authMode="anon")
input(type="imtcp" address="127.0.0.1" port="$MTLS_PORT" name="mtls"
      streamDriver.name="ossl" streamDriver.mode="1" streamDriver.authMode="x509/certvalid")
template(name="orvnotify" type="string"
         string="%inputname%|%pri%|%syslogfacility%|%syslogseverity%|%app-name%|%structured-data%|%msg%\n")
*.* action(type="omfile" file="$dir/messages" template="orvnotify")
CONF
  rsyslogd -n -f "$dir/rsyslog.conf" -i "$dir/rsyslogd.pid" >"$dir/rsyslogd.log" 2>&1 &
  echo $! >"$dir/pid"
  echo "$dir/messages" >"$dir/file"
  echo "$dir/ca/ca.pem" >"$dir/ca_file"
  echo "$dir/ca/otherca.pem" >"$dir/other_ca_file"
  echo "$UDP_PORT" >"$dir/udp_port"
  echo "$TCP_PORT" >"$dir/tcp_port"
  echo "$TLS_PORT" >"$dir/tls_port"
  echo "$MTLS_PORT" >"$dir/mtls_port"
  echo "$dir/ca/client.pem" >"$dir/client_cert"
  echo "$dir/ca/client.key" >"$dir/client_key"
  peer_wait_tcp 127.0.0.1 "$TCP_PORT" 30
  peer_wait_tcp 127.0.0.1 "$TLS_PORT" 30
  peer_wait_tcp 127.0.0.1 "$MTLS_PORT" 30
  # The first line proves the UDP input is read and the file written.
  local i
  for ((i = 0; i < 100; i++)); do
    logger --udp --server 127.0.0.1 --port "$UDP_PORT" -t orvnotify-peer "rsyslognet peer ready"
    [ -s "$dir/messages" ] && return 0
    sleep 0.1
  done
  echo "peer: rsyslognet wrote nothing within 10s" >&2
  cat "$dir/rsyslogd.log" >&2
  return 1
}

peer_main "$@"
