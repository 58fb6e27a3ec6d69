#!/usr/bin/env bash
# net-snmp's snmptrapd on 127.0.0.1 udp 10162 with ORVNOTIFY-MIB loaded (-M +DIR -m
# +ORVNOTIFY-MIB, the MIB of this build tree and the tests' copies of the SMIv2 base
# modules, which Debian does not package), logging one line per notification into
# STATE_DIR/traps.log with the bindings by object name:
#   TRAP|v=<0 v1, 1 v2c>|e=<enterprise>|s=<specific>|b=<bindings, ";;" between them>
# Values for tests: log, port, mibs (the directory of the modules).
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

PORT=10162

peer_start() {
  local dir=$1
  peer_wait_udp_free "$PORT"
  mkdir -p "$dir/modules" "$dir/persist"
  cp "$here/../data/mibs/"*.txt "$dir/modules/"
  cp "${ORV_BINARY_DIR:?the build tree is not known}/share/snmp/mibs/ORVNOTIFY-MIB.txt" "$dir/modules/"
  echo "authCommunity log,execute,net public" >"$dir/snmptrapd.conf"
  echo "$dir/traps.log" >log
  echo "$PORT" >port
  echo "$dir/modules" >mibs
  : >"$dir/traps.log"
  MIBS= SNMP_PERSISTENT_DIR="$dir/persist" snmptrapd -f -C -c "$dir/snmptrapd.conf" -n \
    -M "+$dir/modules" -m +ORVNOTIFY-MIB -Lf "$dir/traps.log" \
    -F 'TRAP|v=%s|e=%N|s=%q|b=%V;;%v\n' "udp:127.0.0.1:$PORT" >snmptrapd.out 2>&1 &
  echo $! >pid
  peer_wait_trap_probe 127.0.0.1 "$PORT" "$dir/traps.log"
}

peer_main "$@"
