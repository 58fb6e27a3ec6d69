// Submitting and delivering outbox items. Delivery is at least once: the item is leased
// (delivering) before its attempt and finished right after, so a worker that dies in
// between leaves a lease that a later worker takes over, and says so in the history.
#include "source/outbox/OutboxWorker.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "orvnotify/orvnotify.h"
#include "source/notify/mail/SMTPMessageId.hpp"
#include "source/outbox/DeadLetter.hpp"
#include "source/outbox/DeliveryRate.hpp"
#include "source/outbox/DeliverySessions.hpp"
#include "source/outbox/FileReferences.hpp"
#include "source/outbox/LeaseKeeper.hpp"
#include "source/outbox/Notification.hpp"
#include "source/outbox/NotificationId.hpp"
#include "source/outbox/RetryPolicy.hpp"
#include "source/util/net/LocalHost.hpp"

namespace {

// The owner's pid when the owner is a worker of this host, else 0.
pid_t LocalPid(const std::string& owner, const std::string& host) {
  // The colon is part of the comparison, so host "web1" does not match an owner on "web10".
  if (owner.compare(0, host.size() + 1, host + ":") != 0) return 0;
  // strtol stops at the slash before the worker number: "web1:4711/2" gives 4711.
  return static_cast<pid_t>(std::strtol(owner.c_str() + host.size() + 1, nullptr, 10));
}

// Builds the text kept as the item's last result and in its history: code and its meaning, then
// the protocol status unless it is 0, then the detail if there is one. The judgement's reason
// follows in brackets for failures only.
std::string AttemptText(const DeliveryOutcome& outcome, const RetryJudgement& judgement) {
  std::string text = std::to_string(outcome.code) + " " + ORVNotifyResultText(outcome.code);
  if (outcome.status != 0) text += " (status " + std::to_string(outcome.status) + ")";
  if (!outcome.detail.empty()) text += ": " + outcome.detail;
  if (judgement.verdict != RetryVerdict::kDone) text += std::string(" [") + judgement.why + "]";
  return text;
}

}  // namespace

long long OutboxSystemClock() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

int SubmitNotification(COutboxStore& store, const std::string& channel, const std::string& payload, long long now,
                       long long* id, std::string* error) {
  std::vector<OutboxItem> items;
  size_t failed = 0;
  const int code = SubmitNotifications(store, {{channel, payload, ""}}, now, &items, &failed, error);
  if (code == 0 && id != nullptr) *id = items[0].id;
  return code;
}

int SubmitNotifications(COutboxStore& store, const std::vector<OutboxRequest>& requests, long long now,
                        std::vector<OutboxItem>* items, size_t* failed, std::string* error) {
  items->clear();
  for (size_t i = 0; i < requests.size(); ++i) {
    *failed = i;
    CNotification n;
    if (int code = CNotification::Parse(requests[i].channel, requests[i].payload, &n, error)) return code;
    if (int code = AnchorFileReferences(&n, error)) return code;
    long long spacing = 0;
    if (!DeliverySpacingMs(n.Text("rate"), &spacing))
      return *error = "rate must be \"N/s\" with N from 1 to 1000", ORV_OUTBOX_BAD_PAYLOAD;
    OutboxItem item;
    item.created = now;
    item.channel = n.Channel();
    item.destination = n.Destination();
    // The request as the outbox reads it back: its own channel's keys (an alias's
    // presets included), never a secret.
    item.payload = n.JsonText(false);
    item.key = requests[i].key;
    // One Message-ID for every attempt of a mail item.
    if (item.channel == "mail") item.messageId = NewMessageId(n.Text("from"));
    item.nextAttempt = now;
    item.expires =
        now + (n.Has("ttl") ? static_cast<long long>(n.Number("ttl", 0)) * 1000 : COutboxWorker::kDefaultTtlMs);
    item.history = OutboxTimeText(now) + " submitted\n";
    items->push_back(std::move(item));
  }
  *failed = requests.size();
  if (int code = store.AddAll(items)) {
    *error = store.LastError();
    return code;
  }
  return 0;
}

COutboxWorker::COutboxWorker(COutboxStore& store, OutboxClock clock)
    : m_store(store), m_clock(std::move(clock)), m_sessions(std::make_unique<CDeliverySessions>()), m_host(LocalHostName()) {
  static std::atomic<int> workers{0};
  if (m_host.empty()) m_host = "localhost";
  m_owner = m_host + ":" + std::to_string(::getpid()) + "/" + std::to_string(++workers);
}

COutboxWorker::~COutboxWorker() = default;

int COutboxWorker::ReleaseLeasesOfGoneWorkers() {
  std::vector<OutboxItem> delivering;
  if (int code = m_store.List("delivering", &delivering)) return code;
  for (const OutboxItem& item : delivering) {
    // An owner on another host gives 0 and is skipped; its lease has to run out by itself. Signal
    // 0 delivers nothing and only tests whether the process exists. ESRCH alone counts as gone,
    // since EPERM means a process that runs under another user.
    const pid_t pid = LocalPid(item.leaseOwner, m_host);
    // A worker of this host that no longer runs will never finish its attempt.
    if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH)
      if (int code = m_store.ExpireLease(item.id, item.leaseOwner)) return code;
  }
  return 0;
}

void COutboxWorker::KeepLeasesWith(CLeaseKeeper* keeper, long long leaseMs) {
  m_keeper = keeper;
  m_leaseMs = leaseMs;
}

int COutboxWorker::RunOnce(int maxItems, const std::function<void(const OutboxItem&)>& onAttempt, int* handled) {
  *handled = 0;
  if (int code = ReleaseLeasesOfGoneWorkers()) return code;
  while (*handled < maxItems) {
    OutboxItem item;
    bool found = false;
    if (int code = DeliverOne(&item, &found)) return code;
    if (!found) break;
    ++*handled;
    if (onAttempt) onAttempt(item);
  }
  return 0;
}

int COutboxWorker::DeliverOne(OutboxItem* item, bool* found) {
  const long long now = m_clock();
  if (int code = m_store.Claim(now, m_owner, now + m_leaseMs, item, found)) return code;
  if (!*found) return 0;
  return Handle(item, now);
}

int COutboxWorker::Handle(OutboxItem* item, long long now) {
  OutboxAttemptEnd end;
  end.code = item->lastCode;
  end.text = item->lastText;
  if (now > item->expires) {
    end.state = "dead";
    end.attempted = false;
    end.text = "the time to live ran out; last attempt: " + (item->lastText.empty() ? "none" : item->lastText);
  } else {
    CNotification n;
    std::string error;
    DeliveryOutcome outcome;
    const bool parsed = CNotification::Parse(item->channel, item->payload, &n, &error) == 0;
    if (!parsed) {
      outcome.code = ORV_OUTBOX_BAD_PAYLOAD;
      outcome.detail = error;
    } else {
      DeliveryContext context;
      context.notificationId = NotificationIdOf(*item);
      context.sessions = m_sessions.get();
      const auto started = std::chrono::steady_clock::now();
      if (m_keeper != nullptr) m_keeper->Hold(item->id, m_owner);
      n.Deliver(context, &outcome);
      if (m_keeper != nullptr) m_keeper->Release(item->id);
      end.durationUs = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started)
                           .count();
    }
    const RetryJudgement judgement = JudgeOutcome(outcome);
    end.code = outcome.code;
    end.text = AttemptText(outcome, judgement);
    end.state = judgement.verdict == RetryVerdict::kDone ? "done" : judgement.verdict == RetryVerdict::kDead ? "dead" : "queued";
    // The last attempt falls on the expiry, not after it; but never before the time the
    // peer asked for (Retry-After, RFC 9110 10.2.3): past the expiry the item dies unattempted.
    const long long after = m_clock();
    end.nextAttempt = std::min(after + RetryDelayMs(item->attempts + 1), item->expires);
    if (outcome.retryAfterMs > 0) end.nextAttempt = std::max(end.nextAttempt, after + outcome.retryAfterMs);
    // Marked with the attempt's end, while this item still holds its destination, so no
    // worker takes the next first (a retry of this item included).
    if (parsed && DeliverySpacingMs(n.Text("rate"), &end.spacingMs)) end.destination = item->destination;
  }
  end.at = m_clock();
  end.channel = item->channel;
  m_spacedUntil = end.spacingMs > 0 ? end.at + end.spacingMs : 0;
  end.historyLine = OutboxTimeText(end.at) + " " + end.state + ": " + end.text + "\n";
  if (end.state == "dead") {
    // Told while the item is still held; the item goes dead whatever becomes of its
    // notice, and its history says which.
    OutboxItem gone = *item;
    gone.lastText = end.text;
    std::string error;
    long long notice = 0;
    if (QueueDeadLetter(m_store, gone, m_configFile, end.at, &notice, &error) != 0)
      end.historyLine += OutboxTimeText(end.at) + " dead letter not queued: " + error + "\n";
    else if (notice != 0)
      end.historyLine += OutboxTimeText(end.at) + " dead letter queued as item " + std::to_string(notice) + "\n";
  }
  if (int code = m_store.Finish(item->id, m_owner, end)) return code;
  item->state = end.state;
  item->attempts += end.attempted ? 1 : 0;
  item->lastCode = end.code;
  item->lastText = end.text;
  item->nextAttempt = end.nextAttempt;
  item->history += end.historyLine;
  return 0;
}
