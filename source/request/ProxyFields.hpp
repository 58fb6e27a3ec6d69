// The rows of a request that goes through the one HTTP client's proxy (net::ProxySettings):
// the web channel and every hosted service take the same keys.
#pragma once

#include "source/request/RequestField.hpp"

#define ORV_PROXY_FIELDS                                                                                          \
  {"proxy", FieldKind::kChoice, kOptional, nullptr, 0, "socks4|socks5|http", 0, "KIND", "socks4, socks5 or http"}, \
      {"proxy_host", FieldKind::kText, kOptional, nullptr, 256, nullptr, 0, "HOST", "where the proxy listens"},    \
      {"proxy_port", FieldKind::kNumber, kNonZero, "1080", 65535, nullptr, 0, "PORT",                              \
       "the proxy's port (default 1080)"},                                                                         \
      {"proxy_user", FieldKind::kText, kOptional, nullptr, 0, nullptr, 0, "USER", "proxy user name (socks5, http)"}, \
      {"proxy_password", FieldKind::kText, kSecret, nullptr, 0, nullptr, 0, "FILE", "the proxy password"}
