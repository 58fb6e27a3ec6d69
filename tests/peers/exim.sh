#!/usr/bin/env bash
# exim4 as the real SMTP server: a daemon in the foreground on a free loopback port
# (127.0.0.1 and ::1) with a private configuration. Authenticators: PLAIN and LOGIN
# (plaintext) and CRAM-MD5, user "orvuser" with password "orvsecret". Every message is
# accepted for any domain and delivered into one maildir, STATE_DIR/mail (tests find theirs by a unique token);
# recipients whose local part starts with "refused" get 550 at RCPT.
# TLS with certificates from a CA made at start (ca.pem; otherca.pem signed none of them):
# starttls_port offers STARTTLS and AUTH only inside TLS; tls_port is implicit TLS
# (RFC 8314); expired_port and otherhost_port offer STARTTLS with an expired certificate
# and one for another host name. The plain port offers no STARTTLS and AUTH in the clear.
# Sessions may be resumed. Every log line names the local port (I=[addr]:port).
# Values for tests: port, starttls_port, tls_port, expired_port, otherhost_port, user,
# password, hostname, maildir, ca, otherca, mainlog. ORV_EXIM_PORT chooses the plain
# port (a test that starts a private exim where a client already waits for one).
source "$(dirname "$0")/lib.sh"

EXIM=$(command -v exim4 || command -v exim || echo /usr/sbin/exim4)

peer_start() {
  local dir=$1 port
  local starttls tls expired other free
  read -r free starttls tls expired other < <(python3 -c '
import socket
socks = [socket.socket() for _ in range(5)]
for s in socks: s.bind(("127.0.0.1", 0))
print(*[s.getsockname()[1] for s in socks])')
  port=${ORV_EXIM_PORT:-$free}
  mkdir -p spool log mail
  peer_make_ca "$dir/pki"
  chown -R Debian-exim:Debian-exim spool log mail pki
  chmod 0755 "$dir"
  local cert="\${if eq{\$received_port}{$expired}{expired}{\${if eq{\$received_port}{$other}{otherhost}{localhost}}}}"
  cat > exim.conf <<CONF
exim_user = Debian-exim
exim_group = Debian-exim
primary_hostname = mail.orv.test
spool_directory = $dir/spool
log_file_path = $dir/log/%slog
daemon_smtp_ports = $port : $starttls : $tls : $expired : $other
tls_on_connect_ports = $tls
tls_advertise_hosts = \${if eq{\$received_port}{$port}{}{*}}
tls_certificate = $dir/pki/$cert.pem
tls_privatekey = $dir/pki/$cert.key
tls_resumption_hosts = *
auth_advertise_hosts = \${if or{{eq{\$received_port}{$port}}{!eq{\$tls_in_cipher}{}}}{*}{}}
log_selector = +incoming_interface +incoming_port +tls_cipher +smtp_connection
local_interfaces = <; 127.0.0.1 ; ::1
domainlist local_domains = *
host_lookup =
rfc1413_hosts =
smtp_accept_max = 200
smtp_accept_queue_per_connection = 0
smtp_accept_max_per_host = 200
smtp_connect_backlog = 128
message_size_limit = 0
acl_smtp_rcpt = acl_check_rcpt
acl_smtp_data = acl_check_data
keep_environment =
never_users =

begin acl
acl_check_rcpt:
  deny    local_parts = ^refused
          message = 550 no such user
  accept
acl_check_data:
  accept

begin routers
to_maildir:
  driver = accept
  transport = maildir_delivery

begin transports
maildir_delivery:
  driver = appendfile
  directory = $dir/mail
  maildir_format
  create_directory
  delivery_date_add
  envelope_to_add
  return_path_add
  user = Debian-exim
  group = Debian-exim
  mode = 0644
  directory_mode = 0755

begin authenticators
plain:
  driver = plaintext
  public_name = PLAIN
  server_prompts = :
  server_condition = \${if and {{eq{\$auth2}{orvuser}}{eq{\$auth3}{orvsecret}}}}
  server_set_id = \$auth2
login:
  driver = plaintext
  public_name = LOGIN
  server_prompts = "Username:: : Password::"
  server_condition = \${if and {{eq{\$auth1}{orvuser}}{eq{\$auth2}{orvsecret}}}}
  server_set_id = \$auth1
cram:
  driver = cram_md5
  public_name = CRAM-MD5
  server_secret = \${if eq{\$auth1}{orvuser}{orvsecret}fail}
  server_set_id = \$auth1
CONF
  echo "$port" > port
  echo "$starttls" > starttls_port
  echo "$tls" > tls_port
  echo "$expired" > expired_port
  echo "$other" > otherhost_port
  echo "$dir/pki/ca.pem" > ca
  echo "$dir/pki/otherca.pem" > otherca
  echo "$dir/log/mainlog" > mainlog
  echo orvuser > user
  echo orvsecret > password
  echo mail.orv.test > hostname
  echo "$dir/mail" > maildir
  "$EXIM" -bdf -C "$dir/exim.conf" > "$dir/log/daemon.out" 2>&1 &
  echo $! > pid
  peer_wait_tcp 127.0.0.1 "$port" 30 && peer_wait_tcp 127.0.0.1 "$other" 30
}

peer_main "$@"
