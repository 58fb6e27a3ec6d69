#!/usr/bin/env bash
# Samba's smbd (NetBIOS session service, TCP 139) and nmbd (name service, UDP 137) on
# 127.0.0.2 under a private configuration. Each messenger pop-up that smbd accepts is
# written by its message command into STATE_DIR/messages/ as a file of its own.
# Values for tests: name (the NetBIOS name), address, messages (the directory).
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

SAMBA_ADDRESS=127.0.0.2
SAMBA_NAME=ORVWMSPEER

peer_start() {
  local dir=$1
  mkdir -p run lock state cache private ncalrpc tmp messages
  chmod 1777 messages tmp
  # The message command sees only the file name smbd chose (%s), never a text the client
  # sent, so nothing from the wire reaches the shell.
  cat >smb.conf <<CONF
[global]
  netbios name = $SAMBA_NAME
  workgroup = ORVTEST
  server role = standalone server
  interfaces = $SAMBA_ADDRESS/8
  bind interfaces only = yes
  smb ports = 139
  disable netbios = no
  server min protocol = NT1
  pid directory = $dir/run
  lock directory = $dir/lock
  state directory = $dir/state
  cache directory = $dir/cache
  private dir = $dir/private
  ncalrpc dir = $dir/ncalrpc
  passdb backend = tdbsam:$dir/private/passdb.tdb
  log file = $dir/log.%m
  log level = 1
  load printers = no
  printcap name = /dev/null
  disable spoolss = yes
  local master = no
  domain master = no
  preferred master = no
  dns proxy = no
  message command = /bin/sh -c '/bin/cp %s $dir/messages/ && /bin/rm -f %s'
CONF
  echo "$SAMBA_NAME" >name
  echo "$SAMBA_ADDRESS" >address
  echo "$dir/messages" >messages_dir
  # Both start sessions of their own (no --no-process-group): on shutdown they signal
  # their whole process group, which must not be the test runner's.
  TMPDIR=$dir/tmp nmbd --foreground --configfile="$dir/smb.conf" \
    >nmbd.out 2>&1 &
  echo $! >nmbd.pid
  TMPDIR=$dir/tmp smbd --foreground --configfile="$dir/smb.conf" \
    >smbd.out 2>&1 &
  echo $! >pid
  peer_wait_tcp "$SAMBA_ADDRESS" 139 30
  # nmbd answers once it has registered its names; a node status query shows that.
  local i
  for ((i = 0; i < 300; i++)); do
    nmblookup -U "$SAMBA_ADDRESS" -A "$SAMBA_ADDRESS" --configfile="$dir/smb.conf" 2>/dev/null |
      grep -q "$SAMBA_NAME" && return 0
    sleep 0.1
  done
  echo "peer: nmbd on $SAMBA_ADDRESS did not answer a node status query within 30s" >&2
  cat nmbd.out >&2 || true
  return 1
}

peer_stop() { peer_stop_pid "$1" nmbd.pid; }

peer_main "$@"
