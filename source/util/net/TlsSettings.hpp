// TlsSettings: how a connection's TLS session proves the server and, when asked, the
// client. The server is always checked, in the handshake: its chain against the trust
// store and its certificate against the host name connected to (RFC 6125). There is no
// setting that accepts a peer unchecked.
#pragma once

#include <string>

namespace net {

struct TlsSettings {
  // PEM file of the CA certificates to trust instead of the system store; empty: the file
  // ORVNOTIFY_CA_FILE names, else the system store.
  std::string cacert;
  // PEM file of the client's certificate chain, for servers that ask for one; empty: none.
  std::string cert;
  // PEM file of the client certificate's private key; empty: the key is in cert.
  std::string key;
};

}  // namespace net
