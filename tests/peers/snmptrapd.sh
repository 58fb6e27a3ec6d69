#!/usr/bin/env bash
# net-snmp's snmptrapd on 127.0.0.1 and ::1 udp 162 under a private configuration, logging one
# line per notification into STATE_DIR/traps.log:
#   TRAP|v=<0 v1, 1 v2c>|c=<community>|e=<enterprise>|a=<agent address>|g=<generic>|s=<specific>|b=<bindings>
# with the bindings separated by ";;" in the numeric form ".1.3.6 = STRING: \"text\"".
# Communities accepted: public and ops. SNMPv3: one user per (auth, priv) pair, named
# AUTH-PRIV (md5-none, sha-aes, sha512-aes256, ...; and noauth), auth passphrase
# authpassword1 and priv passphrase privpassword1, each created twice: localized to the
# engine IDs the tests' senders use (STATE_DIR/engineid, engineid-cli and engineid-vars, for
# traps) and to snmptrapd's own engine (for informs, which it acknowledges); for v3, c= is the user.
# Values for tests: log (the log file), address, port, engineid, registry (the registry
# directory the senders share, so that their engine boots only grow).
# It listens on ::1 too: where /etc/hosts gives localhost as ::1 (as Debian writes it),
# a trap sent to "localhost" goes there first.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

SNMPTRAPD_ADDRESS=127.0.0.1
SNMPTRAPD_PORT=162
# Sender engines, one per test program that sends v3 traps while others may run: a
# receiver refuses an engine's traps whose boots fall behind ones it has seen, so two
# processes never share an engine ID.
SNMPTRAPD_SENDER_ENGINE=8000172b05a1b2c3d4e5f60718
SNMPTRAPD_CLI_ENGINE=8000172b05a1b2c3d4e5f60719
SNMPTRAPD_VARS_ENGINE=8000172b05a1b2c3d4e5f6071a
# USER AUTH PRIV in net-snmp's names.
SNMPTRAPD_USERS=(
  "md5-none MD5 -" "sha-none SHA -" "sha256-none SHA-256 -" "md5-des MD5 DES" "sha-des SHA DES"
  "md5-aes MD5 AES" "sha-aes SHA AES" "sha256-aes SHA-256 AES" "sha384-aes192 SHA-384 AES192"
  "sha512-aes256 SHA-512 AES256" "md5-aes256 MD5 AES256" "sha-aes192 SHA AES192"
)

snmptrapd_users() {
  local line user auth priv engine
  for engine in "-e 0x$SNMPTRAPD_SENDER_ENGINE" "-e 0x$SNMPTRAPD_CLI_ENGINE" "-e 0x$SNMPTRAPD_VARS_ENGINE" ""; do
    echo "createUser $engine noauth"
    for line in "${SNMPTRAPD_USERS[@]}"; do
      read -r user auth priv <<<"$line"
      if [ "$priv" = - ]; then
        echo "createUser $engine $user $auth authpassword1"
      else
        echo "createUser $engine $user $auth authpassword1 $priv privpassword1"
      fi
    done
  done
  echo "authUser log,execute,net noauth noauth"
  for line in "${SNMPTRAPD_USERS[@]}"; do
    read -r user auth priv <<<"$line"
    echo "authUser log,execute,net $user noauth"
  done
}

peer_start() {
  local dir=$1
  peer_wait_udp_free "$SNMPTRAPD_PORT" 110
  mkdir -p "$dir/persist"
  cat >"$dir/snmptrapd.conf" <<CONF
authCommunity log,execute,net public
authCommunity log,execute,net ops
doNotRetainNotificationLogs yes
CONF
  snmptrapd_users >>"$dir/snmptrapd.conf"
  echo "$SNMPTRAPD_SENDER_ENGINE" >engineid
  echo "$SNMPTRAPD_CLI_ENGINE" >engineid-cli
  echo "$SNMPTRAPD_VARS_ENGINE" >engineid-vars
  mkdir -p "$dir/sender-registry"
  echo "$dir/sender-registry" >registry
  echo "$dir/traps.log" >log
  echo "$SNMPTRAPD_ADDRESS" >address
  echo "$SNMPTRAPD_PORT" >port
  : >"$dir/traps.log"
  MIBS= SNMP_PERSISTENT_DIR="$dir/persist" snmptrapd -f -C -c "$dir/snmptrapd.conf" -m '' -On -n \
    -Lf "$dir/traps.log" \
    -F 'TRAP|v=%s|c=%u|e=%N|a=%a|g=%w|s=%q|b=%V;;%v\n' \
    "udp:$SNMPTRAPD_ADDRESS:$SNMPTRAPD_PORT,udp6:[::1]:$SNMPTRAPD_PORT" >snmptrapd.out 2>&1 &
  echo $! >pid
  peer_wait_trap_probe "$SNMPTRAPD_ADDRESS" "$SNMPTRAPD_PORT" "$dir/traps.log"
}

peer_main "$@"
