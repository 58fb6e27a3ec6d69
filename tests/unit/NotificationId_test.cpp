// A queued item keeps one notification id over its attempts: a signed webhook's second
// attempt carries the first one's webhook-id, and its signature is over that id and the
// same body (only the time stamp is the attempt's own); a Matrix message is PUT under
// the same transaction id both times. The loopback receiver answers 503 first, then 200.
#include "source/outbox/NotificationId.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "source/outbox/OutboxWorker.hpp"
#include "source/util/crypto/WebhookSignature.hpp"
#include "support/LoopbackHttpEndpoint.hpp"
#include "support/TestEnv.hpp"

namespace {

const char kSecret[] = "whsec_MfKQ9r8GKYqrTwjUPD8ILPZIo2LaLaSw";

// What one attempt showed the receiver of the notification's identity.
struct Seen {
  std::string id;          // webhook-id, or the transaction id of the Matrix path
  std::string signedText;  // what the signature covers, time stamp aside ("" unsigned)
  bool signatureValid = true;
};

Seen SeenIn(const orvtest::HttpExchange& r) {
  Seen seen;
  if (r.method == "PUT") {
    seen.id = r.target.substr(r.target.rfind('/') + 1);
    seen.signedText = r.body;
    return seen;
  }
  seen.id = r.Header("webhook-id");
  seen.signedText = seen.id + "." + r.body;
  const long long at = std::atoll(r.Header("webhook-timestamp").c_str());
  seen.signatureValid =
      r.Header("webhook-signature") == webhooks::Signature(webhooks::SigningKey(kSecret), seen.id, at, r.body);
  return seen;
}

TEST(NotificationId, EveryAttemptOfAQueuedItemCarriesTheSameId) {
  orvtest::TempDir dir;
  orvtest::WriteFile(dir.File("whsec"), std::string(kSecret) + "\n");
  orvtest::WriteFile(dir.File("token"), "syt_secret\n");
  struct Case {
    const char* channel;
    std::string payload;  // the port goes after it
  };
  const Case cases[] = {
      {"json", R"({"title": "disk", "body": "full", "secret_file": ")" + dir.File("whsec") +
                   R"(", "path": "hook", "host": "127.0.0.1", "port": )"},
      {"matrix", R"({"title": "disk", "body": "full", "access_token_file": ")" + dir.File("token") +
                     R"(", "room": "!ops:example.org", "host": "127.0.0.1", "port": )"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    int answered = 0;
    orvtest::LoopbackHttpEndpoint receiver([&](const orvtest::HttpExchange&) {
      return orvtest::HttpAnswer{++answered == 1 ? 503 : 200, "{}"};
    });
    std::unique_ptr<COutboxStore> store;
    std::string error;
    ASSERT_EQ(OpenOutboxStore(dir.File(std::string(c.channel) + ".db"), &store, &error), 0) << error;
    long long now = 1'800'000'000'000;
    long long id = 0;
    ASSERT_EQ(SubmitNotification(*store, c.channel, c.payload + std::to_string(receiver.Port()) + "}", now, &id, &error), 0)
        << error;
    COutboxWorker worker(*store, [&] { return now; });
    int handled = 0;
    ASSERT_EQ(worker.RunOnce(1, {}, &handled), 0);
    ASSERT_EQ(handled, 1);
    now += 24LL * 3600 * 1000;  // past any retry delay
    ASSERT_EQ(worker.RunOnce(1, {}, &handled), 0);
    ASSERT_EQ(handled, 1);
    std::vector<OutboxItem> done;
    ASSERT_EQ(store->List("done", &done), 0);
    ASSERT_EQ(done.size(), 1u) << "delivered on the second attempt";

    const std::vector<orvtest::HttpExchange> requests = receiver.Requests();
    ASSERT_EQ(requests.size(), 2u);
    const Seen first = SeenIn(requests[0]), second = SeenIn(requests[1]);
    EXPECT_EQ(first.id.substr(0, 4), "msg_");
    EXPECT_EQ(second.id, first.id);
    EXPECT_EQ(second.signedText, first.signedText);
    EXPECT_TRUE(first.signatureValid && second.signatureValid);
    EXPECT_EQ(NotificationIdOf(done[0]), first.id);
  }
}

TEST(NotificationId, ItemsAreToldApartAndMailKeepsItsMessageId) {
  OutboxItem a;
  a.id = 1;
  a.created = 1'800'000'000'000;
  a.destination = "json://127.0.0.1:8080/hook";
  OutboxItem b = a;
  b.id = 2;
  EXPECT_NE(NotificationIdOf(a), NotificationIdOf(b));
  EXPECT_EQ(NotificationIdOf(a), NotificationIdOf(a));
  OutboxItem mail = a;
  mail.messageId = "20270103.1a2b@example.test";
  EXPECT_EQ(NotificationIdOf(mail), mail.messageId);
}

}  // namespace
