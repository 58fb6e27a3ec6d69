// What the OAuth2 client (RFC 6749, RFC 8628) shares among its parts: where a token
// endpoint is and who the client is, how it is reached, and how a call ends. Plain values.
#pragma once

#include <string>

#include "source/util/net/ProxySettings.hpp"

namespace oauth {

// How a call to an endpoint ended.
enum class Status {
  kOk = 0,
  kRefused,      // the endpoint answered with an error (RFC 6749 5.2), or a status outside 2xx
  kUnreachable,  // no connection (name, connect, proxy)
  kTimeout,      // the call's deadline passed
  kTlsFailed,    // the handshake failed or the certificate was refused
  kBadReply,     // an answer that is not the JSON the RFC describes
  kFileFailed,   // a refresh-token or secret file cannot be read or written
  kBadArgument,  // a URL that cannot be parsed, a missing client id
};

// A client at a token endpoint. An empty secret makes a public client: client_id goes in
// the form instead of client_secret_basic (RFC 6749 2.3.1).
struct Client {
  std::string tokenUrl;
  std::string clientId;
  std::string clientSecret;
  std::string scope;  // "" sends none
  net::ProxySettings proxy;  // in front of the endpoint
  int timeoutMs = 15000;  // each wait; the caller's Deadline bounds the whole call
};

// Why a call failed, for the caller's error line: never holds a token or secret.
struct Failure {
  Status status = Status::kOk;
  std::string text;  // "invalid_grant: Token has been revoked", "cannot connect to ...", ...
  int transportCode = 0;  // CHttpConn's code when the exchange itself failed, else 0
};

}  // namespace oauth
