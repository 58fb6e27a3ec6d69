// A notification as data: a channel name and a JSON object of its arguments, with the
// field names of the command line's options ("server", "to", "password-file", ...).
// CNotification::Parse is the one place where such an object is checked against the
// channel's field table; Deliver makes the channel's call. Secrets are never part of a
// notification: only a file that holds one ("password-file") or the name of an
// environment variable ("password-env"), read when the notification is delivered.
// A CNotification is a value; Deliver may run on any thread.
#pragma once

#include <map>
#include <string>
#include <vector>

// What one delivery attempt gave: the library's result code and, where the protocol has
// one, the peer's own status (the SMTP reply code, the HTTP status), plus a short text.
struct DeliveryOutcome {
  int code = 0;
  int status = 0;
  std::string detail;
  long long retryAfterMs = 0;  // the peer asked not to be tried again before this (0: no wish)
};

class CDeliverySessions;

// Kept across attempts of one item, and what the worker keeps open between items.
struct DeliveryContext {
  std::string messageId;  // mail: the Message-ID of every attempt ("" = a fresh one)
  CDeliverySessions* sessions = nullptr;  // the worker's kept connections (may be null)
};

class CNotification;

// One field of a channel's table.
struct NotificationField {
  enum Kind {
    kText,    // a string
    kList,    // a string or an array of strings
    kNumber,  // an integer from 0 to max, as a JSON number or a string of digits
    kChoice,  // one of the words in choices, separated by "|"
  };
  const char* name;
  Kind kind;
  bool required;
  unsigned long max;    // kNumber: the largest value; kText: the longest text (0 = any)
  const char* choices;  // kChoice
};

struct NotificationChannel {
  const char* name;  // "mail", "web", ...
  const NotificationField* fields;
  size_t fieldCount;
  // The key that orders items: items of one destination are delivered one at a time,
  // in the order they were submitted.
  std::string (*destination)(const CNotification& n);
  int (*deliver)(const CNotification& n, const DeliveryContext& context, DeliveryOutcome* outcome);
  int badArgument;  // the channel family's code for a refused argument
};

class CNotification {
 public:
  // Checks payload (a JSON object) against the channel's table. Returns 0, or
  // ORV_OUTBOX_BAD_CHANNEL / ORV_OUTBOX_BAD_PAYLOAD with the reason in *error.
  static int Parse(const std::string& channel, const std::string& payload, CNotification* out, std::string* error);
  // The channels known to Parse, in a fixed order.
  static const std::vector<const NotificationChannel*>& Channels();

  const std::string& Channel() const { return m_channelName; }
  std::string Destination() const { return m_channel->destination(*this); }
  // Runs the channel's call once; fills *outcome (code 0 is success).
  void Deliver(const DeliveryContext& context, DeliveryOutcome* outcome) const;

  bool Has(const char* name) const { return m_values.count(name) != 0; }
  // The text of a field ("" or fallback when absent); a list field's items joined by sep.
  std::string Text(const char* name, const char* fallback = "") const;
  unsigned long Number(const char* name, unsigned long fallback) const;
  std::vector<std::string> List(const char* name) const;

  // A secret given by reference: the first line of "<base>-file" or the value of the
  // environment variable named by "<base>-env" ("password" for base "password"). False
  // with the reason when the reference cannot be read; "" when neither is given.
  bool Secret(const char* base, std::string* secret, std::string* error) const;

 private:
  const NotificationChannel* m_channel = nullptr;
  std::string m_channelName;
  std::map<std::string, std::vector<std::string>> m_values;
};

// The channels' tables, one file each.
const NotificationChannel& MailNotificationChannel();
const NotificationChannel& WebNotificationChannel();
const NotificationChannel& TrapNotificationChannel();
const NotificationChannel& Trap2NotificationChannel();
const NotificationChannel& PopupNotificationChannel();
const NotificationChannel& PageNotificationChannel();
const NotificationChannel& EventNotificationChannel();
const NotificationChannel& ImNotificationChannel();
