#!/bin/bash
# apache2 on loopback for the HTTP client: plain pages, Basic and Digest realms, cookies,
# redirects, CGI echo and chunked output, a forward proxy (open and with Basic 407), an
# NTLM realm (mod_auth_gssapi + gss-ntlmssp) and TLS vhosts with good and bad certificates
# from a CA made here. Files live in a /tmp directory that www-data can read.
#   http 18080, proxy 18081 (open), 18082 (Basic 407),
#   https 18443 (good), 18444 (self-signed), 18445 (expired), 18446 (other host name),
#   18450 (good, and a client certificate from the test CA required: mutual TLS),
#   with a Secure cookie page and a Basic page that redirects to plain http,
#   on 127.0.0.1 and, for the https ports, ::1 as well: tests reach them as "localhost",
#   which /etc/hosts may give as ::1 first (as Debian writes it)
source "$(dirname "$0")/lib.sh"

APACHE_MODS=/usr/lib/apache2/modules

write_site() {
  local r=$1
  mkdir -p "$r/htdocs/basic" "$r/htdocs/digest" "$r/htdocs/cookie" "$r/htdocs/ntlm" "$r/cgi-bin" "$r/logs" "$r/run"
  echo "hello from apache" > "$r/htdocs/index.html"
  echo "basic realm page" > "$r/htdocs/basic/index.html"
  echo "digest realm page" > "$r/htdocs/digest/index.html"
  echo "cookie page" > "$r/htdocs/cookie/page.html"
  echo "ntlm realm page" > "$r/htdocs/ntlm/index.html"
  # Names a client must percent-encode in the request line.
  echo "page with a space" > "$r/htdocs/white space.html"
  echo "page with an accent" > "$r/htdocs/caf$(printf '\303\251').html"
  head -c 70000 /dev/zero | tr '\0' 'x' > "$r/htdocs/big.txt"
  htpasswd -bc "$r/basic.users" orvuser orvpass 2>/dev/null
  # htdigest has no batch mode: write the line it would write.
  printf 'orvuser:orvrealm:%s\n' "$(printf 'orvuser:orvrealm:orvpass' | md5sum | cut -d' ' -f1)" > "$r/digest.users"
  # gss-ntlmssp's default configuration (no LM_COMPAT_LEVEL) accepts NTLMv2 only. The
  # account orvuser lives in ORVDOMAIN and in domains of 1 to 15 characters (the prefixes
  # of ORVDOMAINLENGTH), for the DOMAIN\user forms a client must write.
  echo "ORVDOMAIN:orvuser:orvpass" > "$r/ntlm.users"
  local domains=ORVDOMAINLENGTH n
  for ((n = 1; n <= ${#domains}; n++)); do
    [ "$n" -eq 9 ] || echo "${domains:0:n}:orvuser:orvpass" >> "$r/ntlm.users"
  done
  cat > "$r/cgi-bin/echo.cgi" <<'CGI'
#!/bin/sh
printf 'Content-Type: text/plain\r\n\r\n'
echo "method=$REQUEST_METHOD"
echo "uri=$REQUEST_URI"
echo "host=$HTTP_HOST"
echo "cookie=$HTTP_COOKIE"
echo "length=$CONTENT_LENGTH"
echo "type=$CONTENT_TYPE"
echo "x-orv=$HTTP_X_ORV"
echo "authorization=$HTTP_AUTHORIZATION"
echo "https=$HTTPS"
echo "agent=$HTTP_USER_AGENT"
printf 'body='
[ -n "$CONTENT_LENGTH" ] && head -c "$CONTENT_LENGTH"
echo
CGI
  cat > "$r/cgi-bin/chunked.cgi" <<'CGI'
#!/bin/sh
printf 'Content-Type: text/plain\r\n\r\n'
for i in 1 2 3 4 5; do echo "part $i of the chunked reply"; sleep 0.05; done
CGI
  cp "$r/cgi-bin/chunked.cgi" "$r/cgi-bin/stream.cgi"
  # On the TLS vhosts: a Secure and a plain cookie, then on to the plain echo; and a page
  # behind Basic that sends the client to http on 127.0.0.2 (a test's scripted server).
  cat > "$r/cgi-bin/securecookie.cgi" <<'CGI'
#!/bin/sh
printf 'Status: 302 Found\r\nSet-Cookie: orvsecure=s1; Path=/; Secure\r\nSet-Cookie: orvplain=p1; Path=/\r\n'
printf 'Location: http://127.0.0.1:18080/cgi-bin/echo.cgi\r\nContent-Type: text/plain\r\n\r\n'
CGI
  cat > "$r/cgi-bin/tohttp.cgi" <<'CGI'
#!/bin/sh
printf 'Status: 302 Found\r\nLocation: http://127.0.0.2:18080/plain\r\nContent-Type: text/plain\r\n\r\n'
CGI
  chmod 755 "$r/cgi-bin/"*.cgi
}

write_conf() {
  local r=$1
  cat > "$r/httpd.conf" <<CONF
ServerRoot "$r"
ServerName localhost
PidFile "$r/run/httpd.pid"
DefaultRuntimeDir "$r/run"
Mutex file:$r/run default
User www-data
Group www-data
ErrorLog "$r/logs/error.log"
LogLevel warn
LoadModule mpm_event_module $APACHE_MODS/mod_mpm_event.so
LoadModule authz_core_module $APACHE_MODS/mod_authz_core.so
LoadModule authz_user_module $APACHE_MODS/mod_authz_user.so
LoadModule authn_core_module $APACHE_MODS/mod_authn_core.so
LoadModule authn_file_module $APACHE_MODS/mod_authn_file.so
LoadModule auth_basic_module $APACHE_MODS/mod_auth_basic.so
LoadModule auth_digest_module $APACHE_MODS/mod_auth_digest.so
LoadModule auth_gssapi_module $APACHE_MODS/mod_auth_gssapi.so
LoadModule headers_module $APACHE_MODS/mod_headers.so
LoadModule rewrite_module $APACHE_MODS/mod_rewrite.so
LoadModule cgid_module $APACHE_MODS/mod_cgid.so
LoadModule alias_module $APACHE_MODS/mod_alias.so
LoadModule dir_module $APACHE_MODS/mod_dir.so
LoadModule mime_module $APACHE_MODS/mod_mime.so
LoadModule env_module $APACHE_MODS/mod_env.so
LoadModule setenvif_module $APACHE_MODS/mod_setenvif.so
LoadModule socache_shmcb_module $APACHE_MODS/mod_socache_shmcb.so
LoadModule ssl_module $APACHE_MODS/mod_ssl.so
LoadModule proxy_module $APACHE_MODS/mod_proxy.so
LoadModule proxy_http_module $APACHE_MODS/mod_proxy_http.so
LoadModule proxy_connect_module $APACHE_MODS/mod_proxy_connect.so
TypesConfig /etc/mime.types
ScriptSock "$r/run/cgid.sock"
# %{remote}p and %k let tests tell whether requests shared one connection.
LogFormat "%{remote}p %k \"%r\" %>s %u" orv
CustomLog "$r/logs/access.log" orv
KeepAlive On
MaxKeepAliveRequests 100
KeepAliveTimeout 5
Timeout 10
DirectoryIndex index.html

Listen 127.0.0.1:18080
Listen 127.0.0.1:18081
Listen 127.0.0.1:18082
Listen 127.0.0.1:18443
Listen 127.0.0.1:18444
Listen 127.0.0.1:18445
Listen 127.0.0.1:18446
Listen [::1]:18443
Listen [::1]:18444
Listen [::1]:18445
Listen [::1]:18446
Listen 127.0.0.1:18450
SSLSessionCache "shmcb:$r/run/ssl_cache(512000)"

<Directory />
  AllowOverride None
  Require all denied
</Directory>

<VirtualHost 127.0.0.1:18080>
  DocumentRoot "$r/htdocs"
  ScriptAlias /cgi-bin/ "$r/cgi-bin/"
  SetEnvIf Request_URI "^/cgi-bin/stream" force-response-1.0 nokeepalive
  RewriteEngine On
  RewriteRule "^/nocontent$" - [R=204,L]
  RewriteRule "^/redir/301$" "/index.html" [R=301,L]
  RewriteRule "^/redir/302$" "/cgi-bin/echo.cgi" [R=302,L]
  RewriteRule "^/redir/307$" "/cgi-bin/echo.cgi" [R=307,L]
  RewriteRule "^/redir/far$" "http://127.0.0.2:18080/cgi-bin/echo.cgi" [R=302,L]
  RewriteRule "^/redir/tls$" "https://127.0.0.1:18443/cgi-bin/echo.cgi" [R=302,L]
  RewriteRule "^/redir/loop/(\d+)$" "/redir/loop/x\$1" [R=302,L]
  RewriteRule "^/redir/loop/(x+\d+)$" "/redir/loop/x\$1" [R=302,L]
  # A login page sets the cookie and sends the client on; the page needs the cookie.
  <Location "/cookie/login">
    Header always set Set-Cookie "orvsession=abc123; Path=/cookie/"
  </Location>
  RewriteRule "^/cookie/login$" "/cookie/page.html" [R=302,L]
  RewriteCond "%{HTTP:Cookie}" "!orvsession=abc123"
  RewriteRule "^/cookie/page.html$" - [F,L]
  <Directory "$r/htdocs">
    Require all granted
  </Directory>
  <Directory "$r/cgi-bin">
    Require all granted
    Options +ExecCGI
  </Directory>
  <Directory "$r/htdocs/basic">
    AuthType Basic
    AuthName "orvrealm"
    AuthBasicProvider file
    AuthUserFile "$r/basic.users"
    Require valid-user
  </Directory>
  <Directory "$r/htdocs/digest">
    AuthType Digest
    AuthName "orvrealm"
    AuthDigestDomain "/digest/"
    AuthDigestProvider file
    AuthUserFile "$r/digest.users"
    AuthDigestQop auth
    Require valid-user
  </Directory>
  <Directory "$r/htdocs/ntlm">
    AuthType GSSAPI
    AuthName "orvntlm"
    GssapiAllowedMech ntlmssp
    GssapiConnectionBound On
    GssapiBasicAuth Off
    Require valid-user
  </Directory>
</VirtualHost>

<VirtualHost 127.0.0.1:18081>
  ProxyRequests On
  AllowCONNECT 18443 18444 18445 18446
  <Proxy "*">
    Require all granted
  </Proxy>
</VirtualHost>

<VirtualHost 127.0.0.1:18082>
  ProxyRequests On
  AllowCONNECT 18443
  <Proxy "*">
    AuthType Basic
    AuthName "orvproxy"
    AuthBasicProvider file
    AuthUserFile "$r/basic.users"
    Require valid-user
  </Proxy>
</VirtualHost>
CONF
  local port name
  for pair in 18443:localhost 18444:selfsigned 18445:expired 18446:otherhost; do
    port=${pair%%:*}; name=${pair#*:}
    cat >> "$r/httpd.conf" <<CONF
<VirtualHost 127.0.0.1:$port [::1]:$port>
  DocumentRoot "$r/htdocs"
  ScriptAlias /cgi-bin/ "$r/cgi-bin/"
  SSLEngine on
  SSLCertificateFile "$r/pki/$name.pem"
  SSLCertificateKeyFile "$r/pki/$name.key"
  <Location "/cgi-bin/tohttp.cgi">
    AuthType Basic
    AuthName "orvtls"
    AuthBasicProvider file
    AuthUserFile "$r/basic.users"
    Require valid-user
  </Location>
  <Directory "$r/htdocs">
    Require all granted
  </Directory>
  <Directory "$r/cgi-bin">
    Require all granted
    Options +ExecCGI
  </Directory>
</VirtualHost>
CONF
  done
  # Mutual TLS: the handshake fails unless the client shows a certificate of the test CA.
  cat >> "$r/httpd.conf" <<CONF
<VirtualHost 127.0.0.1:18450>
  DocumentRoot "$r/htdocs"
  ScriptAlias /cgi-bin/ "$r/cgi-bin/"
  SSLEngine on
  SSLCertificateFile "$r/pki/localhost.pem"
  SSLCertificateKeyFile "$r/pki/localhost.key"
  SSLCACertificateFile "$r/pki/ca.pem"
  SSLVerifyClient require
  SSLVerifyDepth 1
  <Directory "$r/htdocs">
    Require all granted
  </Directory>
  <Directory "$r/cgi-bin">
    Require all granted
    Options +ExecCGI
  </Directory>
</VirtualHost>
CONF
}

# Client certificates for the mutual-TLS vhost: client.pem (and .key) from the test CA,
# otherclient.pem from the second CA, which the vhost does not trust.
make_client_certs() {
  local d=$1
  (
    cd "$d"
    printf 'basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=clientAuth\n' > client.ext
    for pair in client:ca otherclient:otherca; do
      local name=${pair%%:*} ca=${pair#*:}
      openssl req -newkey rsa:2048 -nodes -keyout "$name.key" -out "$name.csr" -subj "/CN=orvnotify-$name" 2>/dev/null
      openssl x509 -req -in "$name.csr" -CA "$ca.pem" -CAkey "$ca.key" -CAcreateserial -out "$name.pem" -days 3 \
        -extfile client.ext 2>/dev/null
    done
  )
}

peer_start() {
  local dir=$1 r
  peer_wait_port_free 127.0.0.1 18080 60
  r=$(mktemp -d /tmp/orv-apache2.XXXXXX)
  chmod 755 "$r"
  echo "$r" > "$dir/root"
  peer_make_ca "$r/pki"
  make_client_certs "$r/pki"
  write_site "$r"
  write_conf "$r"
  chown -R www-data:www-data "$r/htdocs" "$r/logs"
  chmod -R a+rX "$r"
  cp "$r/pki/ca.pem" "$dir/ca.pem"
  NTLM_USER_FILE="$r/ntlm.users" apache2 -f "$r/httpd.conf" -DFOREGROUND > "$dir/apache.out" 2>&1 &
  echo $! > "$dir/pid"
  echo 18080 > "$dir/port"
  echo 18081 > "$dir/proxy_port"
  echo 18082 > "$dir/auth_proxy_port"
  echo 18443 > "$dir/tls_port"
  echo 18444 > "$dir/selfsigned_port"
  echo 18445 > "$dir/expired_port"
  echo 18446 > "$dir/otherhost_port"
  echo 18450 > "$dir/mtls_port"
  for name in client otherclient; do cp "$r/pki/$name.pem" "$r/pki/$name.key" "$dir/"; done
  echo "$r/logs/access.log" > "$dir/access_log"
  peer_wait_tcp 127.0.0.1 18080 30 && peer_wait_tcp 127.0.0.1 18446 30 && peer_wait_tcp ::1 18446 30 &&
    peer_wait_tcp 127.0.0.1 18450 30
}

peer_stop() {
  local dir=$1
  peer_stop_pid "$dir"
  peer_remove_root "$dir"
}

peer_main "$@"
