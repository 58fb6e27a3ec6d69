#!/usr/bin/env bash
# Dovecot as the real submission server with OAuth2 logins: `dovecot -F -c CONF` in the
# foreground with a private configuration and base_dir, SASL XOAUTH2 and OAUTHBEARER only,
# the oauth2 passdb validating each token at the introspection endpoint of
# oauth_endpoints.py (introspection_mode = post, RFC 7662), which is also the token and
# device endpoint the tests' clients use. Accepted messages are relayed to the endpoint's
# SMTP sink (STATE_DIR/sink/N.eml).
# The endpoint answers over TLS too, with a certificate of a CA made at start (ca).
# Values for tests: port (submission, plain, on 127.0.0.1), token_url, https_token_url, ca, device_url,
# admin_url, client_id, client_secret, user, sink_dir, log.
source "$(dirname "$0")/lib.sh"

DOVECOT=$(command -v dovecot || echo /usr/sbin/dovecot)
HERE=$(cd "$(dirname "$0")" && pwd)

peer_start() {
  local dir=$1 port http sink i
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  mkdir -p run state home
  peer_make_ca "$dir/pki"
  python3 "$HERE/oauth_endpoints.py" "$dir" > endpoints.log 2>&1 &
  echo $! > endpoints_pid
  peer_wait_file "$dir/http_port" 30
  http=$(cat http_port)
  sink=$(cat sink_port)
  peer_wait_tcp 127.0.0.1 "$http" 30
  chown dovecot:dovecot home
  chmod 0755 "$dir"
  cat > oauth2.conf.ext <<CONF
introspection_mode = post
introspection_url = http://127.0.0.1:$http/introspect
force_introspection = yes
username_attribute = username
active_attribute = active
active_value = true
CONF
  cat > dovecot.conf <<CONF
base_dir = $dir/run
state_dir = $dir/state
log_path = $dir/dovecot.log
protocols = submission
listen = 127.0.0.1
ssl = no
disable_plaintext_auth = no
auth_mechanisms = xoauth2 oauthbearer
auth_cache_size = 0
auth_verbose = yes
# Refusals at once: the tests make many.
auth_failure_delay = 0
hostname = submission.orv.test
submission_relay_host = 127.0.0.1
submission_relay_port = $sink
# The mail object writes "MAIL FROM: <a>" with one blank after the colon, as most servers
# take it; Dovecot takes it with this workaround.
submission_client_workarounds = whitespace-before-path
default_internal_user = dovecot
default_login_user = dovenull
first_valid_uid = 1
first_valid_gid = 1
mail_location = maildir:$dir/home/%n/Maildir
passdb {
  driver = oauth2
  mechanisms = xoauth2 oauthbearer
  args = $dir/oauth2.conf.ext
}
userdb {
  driver = static
  args = uid=dovecot gid=dovecot home=$dir/home/%n
}
service submission-login {
  inet_listener submission {
    address = 127.0.0.1
    port = $port
  }
}
service imap-login {
  inet_listener imap {
    port = 0
  }
  inet_listener imaps {
    port = 0
  }
}
service pop3-login {
  inet_listener pop3 {
    port = 0
  }
  inet_listener pop3s {
    port = 0
  }
}
CONF
  echo "$port" > port
  echo "http://127.0.0.1:$http/token" > token_url
  echo "http://127.0.0.1:$http/device" > device_url
  echo "https://127.0.0.1:$(cat https_port)/token" > https_token_url
  echo "$dir/pki/ca.pem" > ca
  echo "http://127.0.0.1:$http/admin" > admin_url
  echo orv-client > client_id
  echo orv-client-secret > client_secret
  echo orvuser@orv.test > user
  echo "$dir/sink" > sink_dir
  echo "$dir/dovecot.log" > log
  "$DOVECOT" -F -c "$dir/dovecot.conf" > "$dir/daemon.out" 2>&1 &
  echo $! > pid
  peer_wait_tcp 127.0.0.1 "$port" 30
}

peer_stop() {
  peer_stop_pid "$1" endpoints_pid
}

peer_main "$@"
