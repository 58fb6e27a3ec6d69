// Rows that JSON webhooks and the web channel share: the body from a template, and a
// bearer token by OAuth2 client credentials (source/notify/hosted/BodyTemplate.hpp and
// ClientCredentials.hpp read them).
#pragma once

#include "source/request/RequestField.hpp"

#define ORV_TEMPLATE_FIELDS                                                                                       \
  {"template", FieldKind::kText, kFile, nullptr, 0, nullptr, 0, "FILE",                                           \
   "the body from a template file: {{title}}, {{body}}, {{severity}},\n{{timestamp}} and {{source}} filled in"},   \
      {"body_template", FieldKind::kText, kOptional, nullptr, 0, nullptr, 0, "TEXT", "the body from an inline template"}

#define ORV_OAUTH_CLIENT_FIELDS                                                                                    \
  {"oauth_token_url", FieldKind::kText, kOptional, nullptr, 2048, nullptr, 0, "URL",                               \
   "an OAuth2 token endpoint: a bearer token by client credentials"},                                             \
      {"client_id", FieldKind::kText, kOptional, nullptr, 512, nullptr, 0, "ID", "the OAuth2 client id"},          \
      {"client_secret", FieldKind::kText, kSecret, nullptr, 512, nullptr, 0, "FILE", "the OAuth2 client secret"},  \
      {"scope", FieldKind::kText, kOptional, nullptr, 512, nullptr, 0, "SCOPE", "the OAuth2 scope asked for"}
