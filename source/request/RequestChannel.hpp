// The registry of channel requests. Each channel's folder holds one *Request.cpp with its
// field table, validate and deliver, and registers it with a static object:
//
//   const RequestField kFields[] = {
//       // name     kind               flags      fallback  max  choices  -X   value     help
//       {"server", FieldKind::kText,  kRequired, nullptr,  256, nullptr, 's', "HOST",   "the SMTP server"},
//       {"port",   FieldKind::kNumber, kOptional, "25",    65535, nullptr, 'p', "PORT", "its port"},
//   };
//   int Validate(const CRequest& r, std::string* error);   // what the table cannot say; 0 or a code
//   int Deliver(const CRequest& r, const DeliveryContext& c, DeliveryOutcome* out);
//   const RequestChannel kChannel{"mail", "an e-mail message through an SMTP server", kFields,
//                                 FieldCount(kFields), "subject", "body", Validate, Deliver, Destination};
//   const RequestChannelRegistration kRegistration(kChannel);
//
// A destination URL scheme registers beside it (UrlScheme.hpp). Lookups are thread-safe
// once static initialisation is done; registration happens only then.
#pragma once

#include <string>
#include <vector>

#include "source/request/RequestField.hpp"

class CRequest;
class CDeliverySessions;

// What one delivery attempt gave: the library's result code and, where the protocol has
// one, the peer's own status (the SMTP reply code, the HTTP status), plus a short text.
struct DeliveryOutcome {
  int code = 0;
  int status = 0;
  std::string detail;
  std::string answer;  // what the peer sent back that a caller may show (the HTTP body)
  bool partial = false;  // delivered to some recipients only
  long long retryAfterMs = 0;  // the peer asked not to be tried again before this (0: no wish)
};

// Kept across attempts of one item, and what the outbox's worker keeps open between items.
struct DeliveryContext {
  // The notification's id, the same on every attempt of one queued item ("" = a fresh
  // one): mail's Message-ID, a signed webhook's webhook-id, a Matrix transaction id.
  std::string notificationId;
  CDeliverySessions* sessions = nullptr;  // the worker's kept connections (may be null)
};

struct RequestChannel {
  const char* name;     // "mail": the JSON "channel", the outbox's channel, the command's name
  const char* summary;  // one line
  const RequestField* fields;
  size_t fieldCount;
  const char* titleField;  // where a notification's title goes; null: the title leads the body
  const char* bodyField;   // where its body goes
  // After the table's own checks (kinds, required fields): what the table cannot say.
  // 0, or a result code with the reason in *error.
  int (*validate)(const CRequest& request, std::string* error);
  // Makes the channel's call once; returns its result code (also in outcome->code).
  int (*deliver)(const CRequest& request, const DeliveryContext& context, DeliveryOutcome* outcome);
  // The key that orders outbox items: items of one destination go out one at a time,
  // in the order they were submitted.
  std::string (*destination)(const CRequest& request);
};

struct RequestChannelRegistration {
  explicit RequestChannelRegistration(const RequestChannel& channel);
};

// An older channel name that is a channel with some fields set ("trap2" = trap with
// version 2c): still accepted wherever a channel is named.
struct RequestAlias {
  const char* name;
  const char* channel;
  const char* presets;  // "version=2c&inform=1"
};
struct RequestAliasRegistration {
  explicit RequestAliasRegistration(const RequestAlias& alias);
};

// In registration order.
const std::vector<const RequestChannel*>& RequestChannels();
const std::vector<const RequestAlias*>& RequestAliases();
// null when no channel has that name; an alias gives its channel (and *alias when asked).
const RequestChannel* FindRequestChannel(const std::string& name, const RequestAlias** alias = nullptr);
// The row of name in channel (exact name), or null.
const RequestField* FindRequestField(const RequestChannel& channel, const std::string& name);
