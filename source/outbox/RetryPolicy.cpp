// The retry table: the first row that matches a failure decides.
#include "source/outbox/RetryPolicy.hpp"

#include <algorithm>

#include "frame/ResultReasons.hpp"
#include "orvnotify/orvnotify.h"
#include "source/util/text/Random.hpp"

namespace {

constexpr int kFamilySpan = 1000000;
constexpr int kAnyFamily = 0;
constexpr int kAnyReason = -1;

// A failure matches a row when its family, its reason (the code less the family base,
// as a positive number) and its protocol status fall inside the row.
struct RetryRule {
  int family;  // ORVNOTIFY_FAMILY_..., or kAnyFamily
  int reason;  // or kAnyReason
  int statusLow, statusHigh;
  RetryVerdict verdict;
  const char* why;
};

const RetryRule kRules[] = {
    // The peer's own word comes first: SMTP reply codes and HTTP statuses.
    {ORVNOTIFY_FAMILY_MAIL, kAnyReason, 400, 499, RetryVerdict::kRetry, "temporary SMTP refusal (4xx)"},
    {ORVNOTIFY_FAMILY_MAIL, kAnyReason, 500, 599, RetryVerdict::kDead, "permanent SMTP refusal (5xx)"},
    {ORVNOTIFY_FAMILY_WEB, kAnyReason, 408, 408, RetryVerdict::kRetry, "HTTP 408 request time-out"},
    {ORVNOTIFY_FAMILY_WEB, kAnyReason, 429, 429, RetryVerdict::kRetry, "HTTP 429 too many requests"},
    {ORVNOTIFY_FAMILY_WEB, kAnyReason, 500, 599, RetryVerdict::kRetry, "HTTP server error (5xx)"},
    {ORVNOTIFY_FAMILY_WEB, kAnyReason, 100, 499, RetryVerdict::kDead, "HTTP refusal (4xx) or an unusable answer"},
    // Transport failures, the same in every family (the socket's public codes).
    {kAnyFamily, -ORV_SOCK_UNRESOLVED, 0, 0, RetryVerdict::kRetry, "the host name could not be resolved"},
    {kAnyFamily, -ORV_SOCK_CREATE_FAILED, 0, 0, RetryVerdict::kRetry, "no socket"},
    {kAnyFamily, -ORV_SOCK_CONNECT_FAILED, 0, 0, RetryVerdict::kRetry, "the connection was refused or failed"},
    {kAnyFamily, -ORV_SOCK_PROXY_FAILED, 0, 0, RetryVerdict::kRetry, "the connection was refused"},
    {kAnyFamily, -ORV_SOCK_IO_FAILED, 0, 0, RetryVerdict::kRetry, "the connection was reset or broke off"},
    {kAnyFamily, -ORV_SOCK_TIMEOUT, 0, 0, RetryVerdict::kRetry, "no answer in time"},
    {kAnyFamily, -ORV_SOCK_PROXY_AUTH, 0, 0, RetryVerdict::kDead, "the proxy refused the credentials"},
    {kAnyFamily, -ORV_SOCK_UNKNOWN, 0, 0, RetryVerdict::kRetry, "an unknown socket failure"},
    // Channel codes that mean "not now".
    {ORVNOTIFY_FAMILY_MAIL, -(ORV_MAIL_BAD_GREETING - ORVNOTIFY_FAMILY_MAIL), 0, 0, RetryVerdict::kRetry,
     "the SMTP server closed or did not greet"},
    {ORVNOTIFY_FAMILY_WEB, -(ORV_WEB_NO_EXCHANGE - ORVNOTIFY_FAMILY_WEB), 0, 0, RetryVerdict::kRetry,
     "no HTTP exchange"},
    {ORVNOTIFY_FAMILY_WEB, -(ORV_WEB_NO_STATUS - ORVNOTIFY_FAMILY_WEB), 0, 0, RetryVerdict::kRetry,
     "no HTTP answer"},
    {ORVNOTIFY_FAMILY_WEB, -(ORV_WEB_PROXY_FAILED - ORVNOTIFY_FAMILY_WEB), 0, 0, RetryVerdict::kRetry,
     "the proxy could not be reached"},
    {ORVNOTIFY_FAMILY_WEB, -(ORV_WEB_CREATE_FAILED - ORVNOTIFY_FAMILY_WEB), 0, 0, RetryVerdict::kRetry,
     "no connection"},
    {ORVNOTIFY_FAMILY_PAGER, -(ORV_PAGER_MODEM_FAILED - ORVNOTIFY_FAMILY_PAGER), 0, 0, RetryVerdict::kRetry,
     "the modem did not answer"},
    {ORVNOTIFY_FAMILY_PAGER, -(ORV_PAGER_PORT_FAILED - ORVNOTIFY_FAMILY_PAGER), 0, 0, RetryVerdict::kRetry,
     "the modem is busy (its port is held)"},
    {ORVNOTIFY_FAMILY_PAGER, -(ORV_PAGER_DIAL_FAILED - ORVNOTIFY_FAMILY_PAGER), 0, 0, RetryVerdict::kRetry,
     "the modem did not confirm the dial (busy line)"},
    {ORVNOTIFY_FAMILY_SNMP, -(ORV_SNMP_SEND_FAILED - ORVNOTIFY_FAMILY_SNMP), 0, 0, RetryVerdict::kRetry,
     "the trap datagram was not sent"},
    {ORVNOTIFY_FAMILY_SNMP, 0, 0, 0, RetryVerdict::kRetry, "the trap datagram was not sent"},
    {ORVNOTIFY_FAMILY_WMS, -(ORV_WMS_CONNECT_FAILED - ORVNOTIFY_FAMILY_WMS), 0, 0, RetryVerdict::kRetry,
     "the receiver could not be reached"},
    {ORVNOTIFY_FAMILY_WMS, -(ORV_WMS_SEND_FAILED - ORVNOTIFY_FAMILY_WMS), 0, 0, RetryVerdict::kRetry,
     "a packet could not be sent"},
    {ORVNOTIFY_FAMILY_WMS, -(ORV_WMS_RECV_FAILED - ORVNOTIFY_FAMILY_WMS), 0, 0, RetryVerdict::kRetry,
     "the receiver did not answer"},
    {ORVNOTIFY_FAMILY_IM, -(ORV_IM_NO_SERVER - ORVNOTIFY_FAMILY_IM), 0, 0, RetryVerdict::kRetry,
     "no IM server could be reached"},
    {ORVNOTIFY_FAMILY_IM, -(ORV_IM_PASSPORT_FAILED - ORVNOTIFY_FAMILY_IM), 0, 0, RetryVerdict::kRetry,
     "the Passport login did not answer"},
    {ORVNOTIFY_FAMILY_IM, -(ORV_IM_BLOCKED - ORVNOTIFY_FAMILY_IM), 0, 0, RetryVerdict::kRetry,
     "the account is held back for a while"},
    {kAnyFamily, ORV_REASON_NO_MEMORY, 0, 0, RetryVerdict::kRetry, "out of memory"},
    {kAnyFamily, ORV_REASON_IO_FAILED, 0, 0, RetryVerdict::kRetry, "sending or receiving failed"},
    {kAnyFamily, ORV_REASON_TIMEOUT, 0, 0, RetryVerdict::kRetry, "no answer in time"},
    // Refused credentials, bad arguments, missing files and the rest.
    {kAnyFamily, kAnyReason, 0, 999, RetryVerdict::kDead, "a permanent failure"},
};

bool Matches(const RetryRule& rule, int family, int reason, int status) {
  if (rule.family != kAnyFamily && rule.family != family) return false;
  if (rule.reason != kAnyReason && rule.reason != reason) return false;
  return status >= rule.statusLow && status <= rule.statusHigh;
}

}  // namespace

RetryJudgement JudgeOutcome(const DeliveryOutcome& outcome) {
  // A positive result is a count or a warning: the notification went out.
  if (outcome.code >= 0) return {RetryVerdict::kDone, "delivered"};
  const long magnitude = -static_cast<long>(outcome.code);
  const int family = -static_cast<int>(magnitude / kFamilySpan) * kFamilySpan;
  const int reason = static_cast<int>(magnitude % kFamilySpan);
  // The SNMP v2c layer answers small negatives of its own, outside any family: all of
  // them local refusals but the send itself.
  if (magnitude < kFamilySpan)
    return outcome.code == ORV_SNMP_EX_SEND ? RetryJudgement{RetryVerdict::kRetry, "the trap could not be sent"}
                                            : RetryJudgement{RetryVerdict::kDead, "the SNMP layer refused the trap"};
  for (const RetryRule& rule : kRules)
    if (Matches(rule, family, reason, outcome.status)) return {rule.verdict, rule.why};
  return {RetryVerdict::kDead, "a permanent failure"};
}

long long RetryDelayMs(int attempts) {
  constexpr long long kFirstMs = 30 * 1000, kLongestMs = 3600 * 1000;
  long long delay = kFirstMs;
  for (int i = 1; i < attempts && delay < kLongestMs; ++i) delay *= 2;
  delay = std::min(delay, kLongestMs);
  // Up to a fifth either way, still at most an hour.
  const long long fifth = delay / 5;
  const long long jitter = static_cast<long long>(RandomNext() % static_cast<unsigned long long>(2 * fifth + 1)) - fifth;
  return std::min(delay + jitter, kLongestMs);
}
