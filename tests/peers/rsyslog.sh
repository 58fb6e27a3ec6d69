#!/usr/bin/env bash
# rsyslogd in the foreground with a private configuration: imuxsock owns /dev/log and
# every message goes to STATE_DIR/messages, one line per message:
#   TAG|SEVERITY|FACILITY|MSG
# A /dev/log that was there before is moved aside and put back by stop.
source "$(dirname "$0")/lib.sh"

SOCKET=/dev/log
SAVED=/dev/log.orvnotify-saved

restore_dev_log() {
  local dir=$1
  if [ -S "$SOCKET" ] && [ ! -L "$SOCKET" ] && [ -f "$dir/owns-socket" ]; then rm -f "$SOCKET"; fi
  if [ -f "$dir/saved-socket" ] && { [ -e "$SAVED" ] || [ -L "$SAVED" ]; }; then
    mv -f "$SAVED" "$SOCKET"
  fi
  rm -f "$dir/owns-socket" "$dir/saved-socket"
}

peer_start() {
  local dir=$1
  if [ -e "$SAVED" ] || [ -L "$SAVED" ]; then
    # Left by a run that did not stop: what is at /dev/log now is that run's socket.
    rm -f "$SOCKET"
    touch "$dir/saved-socket"
  elif [ -e "$SOCKET" ] || [ -L "$SOCKET" ]; then
    mv -f "$SOCKET" "$SAVED"
    touch "$dir/saved-socket"
  fi
  mkdir -p "$dir/work"
  cat >"$dir/rsyslog.conf" <<CONF
global(workDirectory="$dir/work" maxMessageSize="64k")
module(load="imuxsock" SysSock.Use="on" SysSock.Name="$SOCKET"
       SysSock.RateLimit.Interval="0" SysSock.Unlink="on")
template(name="orvnotify" type="string" string="%syslogtag%|%syslogseverity%|%syslogfacility%|%msg%\n")
*.* action(type="omfile" file="$dir/messages" template="orvnotify")
CONF
  touch "$dir/owns-socket"
  rsyslogd -n -f "$dir/rsyslog.conf" -i "$dir/rsyslogd.pid" >"$dir/rsyslogd.log" 2>&1 &
  echo $! >"$dir/pid"
  echo "$dir/messages" >"$dir/file"
  peer_wait_file "$SOCKET" 30
  # The first line proves the socket is read and the file written.
  logger --socket-errors=on -u "$SOCKET" -t orvnotify-peer "rsyslog peer ready"
  peer_wait_file "$dir/messages" 30
}

peer_stop() {
  local dir=$1
  peer_stop_pid "$dir"
  restore_dev_log "$dir"
}

peer_main "$@"
