#!/usr/bin/env bash
# exim4 as the real SMTP server: a daemon in the foreground on a free loopback port
# (127.0.0.1 and ::1) with a private configuration. Authenticators: PLAIN and LOGIN
# (plaintext) and CRAM-MD5, user "orvuser" with password "orvsecret". Every message is
# accepted for any domain and delivered into one maildir, STATE_DIR/mail (tests find theirs by a unique token);
# recipients whose local part starts with "refused" get 550 at RCPT.
# Values for tests: port, user, password, hostname, maildir. ORV_EXIM_PORT chooses the
# port (a test that starts a private exim where a client already waits for one).
source "$(dirname "$0")/lib.sh"

EXIM=$(command -v exim4 || command -v exim || echo /usr/sbin/exim4)

peer_start() {
  local dir=$1 port
  port=${ORV_EXIM_PORT:-$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')}
  mkdir -p spool log mail
  chown -R Debian-exim:Debian-exim spool log mail
  chmod 0755 "$dir"
  cat > exim.conf <<CONF
exim_user = Debian-exim
exim_group = Debian-exim
primary_hostname = mail.orv.test
spool_directory = $dir/spool
log_file_path = $dir/log/%slog
daemon_smtp_ports = $port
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
  echo orvuser > user
  echo orvsecret > password
  echo mail.orv.test > hostname
  echo "$dir/mail" > maildir
  "$EXIM" -bdf -C "$dir/exim.conf" > "$dir/log/daemon.out" 2>&1 &
  echo $! > pid
  peer_wait_tcp 127.0.0.1 "$port" 30
}

peer_main "$@"
