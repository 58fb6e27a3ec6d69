#!/usr/bin/env bash
# cupsd with a private ServerRoot, listening only on a Unix socket (clients find it through
# CUPS_SERVER=STATE_DIR/cups.sock). Queues:
#   raw        raw queue to socket://127.0.0.1:9100, where cups_listener.py keeps each job
#              as STATE_DIR/received/job-N.bin
#   refusing   the same device, but not accepting jobs (cupsreject)
#   letter     the same device with US Letter as its default media
# Values for tests: socket, jobdir (the received jobs), port.
source "$(dirname "$0")/lib.sh"
HERE=$(cd "$(dirname "$0")" && pwd)
PORT=9100

peer_start() {
  local dir=$1
  mkdir -p conf spool cache state log received tmp
  # The scheduler runs backends as lp; they need to reach the spool and temp files.
  chmod 755 "$dir"
  chmod 1777 tmp
  chown root:lp spool && chmod 0710 spool
  cat >conf/cups-files.conf <<CONF
ServerRoot $dir/conf
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
SystemGroup root
PeerCred on
CONF
  cat >conf/cupsd.conf <<CONF
Listen $dir/cups.sock
Browsing No
BrowseLocalProtocols none
DefaultAuthType None
LogLevel warn
MaxJobs 0
PreserveJobHistory No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  if (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; then
    echo "peer cups: 127.0.0.1:$PORT is already in use" >&2
    return 1
  fi
  python3 "$HERE/cups_listener.py" 127.0.0.1 "$PORT" "$dir/received" >log/listener.log 2>&1 &
  echo $! >listener.pid
  peer_wait_tcp 127.0.0.1 "$PORT" 10
  kill -0 "$(cat listener.pid)" || { cat log/listener.log >&2; return 1; }
  cupsd -f -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" >log/cupsd.out 2>&1 &
  echo $! >pid
  peer_wait_file "$dir/cups.sock" 20
  export CUPS_SERVER=$dir/cups.sock
  local i
  for ((i = 0; i < 100; i++)); do lpstat -r >/dev/null 2>&1 && break; sleep 0.1; done
  lpadmin -p raw -E -v "socket://127.0.0.1:$PORT"
  lpadmin -p refusing -E -v "socket://127.0.0.1:$PORT"
  cupsreject refusing
  lpadmin -p letter -E -v "socket://127.0.0.1:$PORT" -o media-default=na_letter_8.5x11in
  echo "$dir/cups.sock" >socket
  echo "$dir/received" >jobdir
  echo "$PORT" >port
}

peer_stop() {
  local dir=$1
  if [ -f "$dir/listener.pid" ]; then
    kill "$(cat "$dir/listener.pid")" 2>/dev/null || true
    rm -f "$dir/listener.pid"
  fi
}

peer_main "$@"
