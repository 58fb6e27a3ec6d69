// Informs against scripted receivers on loopback, for what snmptrapd will not do on
// demand: silence (the call fails within its retries and time-outs), an answer only to
// the retransmission (same request id), a Report of notInTimeWindow after the
// receiver's reboot (the engine is learned again), the per-destination engine cache, and
// that no secret reaches the trace.
// labels: concurrency
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "orvnotify/orvnotify_snmp.h"
#include "source/notify/snmp/SnmpPduCodec.hpp"
#include "source/notify/snmp/SnmpUsmUser.hpp"
#include "source/notify/snmp/SnmpV3Message.hpp"
#include "support/TraceCapture.hpp"
#include "support/UdpReceiver.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// The length is passed because the second byte is zero: built from the bare literal, the string
// would end after one byte.
const std::string kFakeEngine("\x80\x00\x1f\x88\x80\x5e\x5e\x5e\x5e\x01", 10);
const ORV_SnmpUser kUser{"ops", ORV_SNMP_AUTH_SHA256, "authpassword1", ORV_SNMP_PRIV_AES128, "privpassword1"};

std::string To(const orvtest::UdpReceiver& r) { return "127.0.0.1:" + std::to_string(r.Port()); }

long Elapsed(Clock::time_point since) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// Both versions make the same three attempts but fail with different codes. The v3 call never gets
// past discovery, because a silent receiver tells it no engine ID to address the inform to.
TEST(SnmpInform, SilentReceiverFailsAfterItsRetries) {
  orvtest::UdpReceiver silent;
  struct Case {
    bool v3;
    int expected;
  };
  for (Case c : {Case{false, ORV_SNMP_NOT_ACKNOWLEDGED}, Case{true, ORV_SNMP_DISCOVERY_FAILED}}) {
    auto start = Clock::now();
    int rc = c.v3 ? SendSNMPInformV3(To(silent).c_str(), &kUser, nullptr, "141.0.1", "x", 2, 200)
                  : SendSNMPInform(To(silent).c_str(), "public", nullptr, "141.0.1", "x", 2, 200);
    EXPECT_EQ(rc, c.expected);
    long ms = Elapsed(start);
    // Two retries make three attempts of 200 ms each, so about 600 ms in all. The lower bound of
    // 580 catches a call that gives up early, the upper one of 2100 a call that waits longer than
    // it was told.
    EXPECT_GE(ms, 3 * 200 - 20);
    EXPECT_LE(ms, 3 * 200 + 1500);  // slack for a loaded machine
    // One datagram per attempt, all the same.
    std::vector<std::string> got;
    // The datagrams have queued in the socket during the call. An empty string means that nothing
    // came for 100 ms, which ends the loop and also leaves the socket empty for the next case.
    for (std::string d; !(d = silent.Receive(100)).empty();) got.push_back(d);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ(got[1], got[2]);
  }
}

snmp::ReceivedPdu V2cPdu(const std::string& d) {
  long version = -1;
  std::string community;
  snmp::ReceivedPdu pdu;
  // A failed decode is recorded but does not stop the caller, which then gets whatever pdu holds.
  // A bad datagram can therefore show up as a second failure further on.
  EXPECT_TRUE(snmp::DecodeCommunityMessage(reinterpret_cast<const uint8_t*>(d.data()), d.size(), &version,
                                           &community, &pdu));
  return pdu;
}

// The answer carries no bindings, as the sender is expected to match it by its request id alone.
std::string V2cResponse(int32_t requestId) {
  snmp::PduFields f;
  f.type = snmp::kPduResponse;
  f.requestId = requestId;
  return snmp::EncodeV2cMessage("public", f, {});
}

// With 3 retries the call has four attempts of 400 ms. The first gets silence, the second a
// Response with the wrong id, the third the right one, so the call succeeds with an attempt to
// spare.
TEST(SnmpInform, AcknowledgedRetransmissionKeepsTheRequestId) {
  orvtest::UdpReceiver receiver;
  std::vector<std::string> seen;
  // The receiver needs its own thread, since SendSNMPInform blocks until it is acknowledged or
  // gives up.
  std::thread script([&] {
    seen.push_back(receiver.Receive(3000));  // the first attempt goes unanswered
    // A stray Response with another request id is not the acknowledgement.
    seen.push_back(receiver.ReceiveAndReply([](const std::string& d) {
      return V2cResponse(V2cPdu(d).fields.requestId + 1);
    }));
    seen.push_back(receiver.ReceiveAndReply([](const std::string& d) {
      return V2cResponse(V2cPdu(d).fields.requestId);
    }));
  });
  EXPECT_EQ(SendSNMPInform(To(receiver).c_str(), "public", nullptr, "141.0.1", "a\nb", 3, 400), 0);
  // The join comes before seen is read, because the script thread writes to it without a lock.
  script.join();
  ASSERT_EQ(seen.size(), 3u);
  snmp::ReceivedPdu first = V2cPdu(seen[0]), last = V2cPdu(seen[2]);
  EXPECT_EQ(first.fields.type, snmp::kPduInformRequest);
  EXPECT_EQ(first.fields.requestId, last.fields.requestId);
  // An SNMPv2 notification opens with the uptime and the trap identifier, so four bindings leave
  // two more for this call, whose message is a\nb.
  EXPECT_EQ(first.bindings.size(), 4u);
}

// The inform's socket is connected to the destination: a Response with the right
// request id from any other address or port never counts as the acknowledgement.
TEST(SnmpInform, ResponseFromAnotherSourceIsNotTheAcknowledgement) {
  // The impostor is a second socket with a port of its own. It sends what would be a valid
  // acknowledgement, so the source port is all that is wrong with it.
  orvtest::UdpReceiver receiver, impostor;
  std::thread script([&] {
    for (int attempt = 0; attempt < 2; ++attempt) {
      char buffer[4096];
      sockaddr_storage from{};
      socklen_t fromLength = sizeof from;
      pollfd p{receiver.Fd(), POLLIN, 0};
      // The wait is bounded so that the thread ends, and the join below returns, even if an
      // expected attempt never arrives.
      if (::poll(&p, 1, 3000) != 1) return;
      // Read by hand instead of through ReceiveAndReply, because the sender's address is needed to
      // answer from the other socket.
      ssize_t n = ::recvfrom(receiver.Fd(), buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
      if (n <= 0) return;
      const std::string reply = V2cResponse(V2cPdu(std::string(buffer, static_cast<size_t>(n))).fields.requestId);
      ::sendto(impostor.Fd(), reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLength);
    }
  });
  auto start = Clock::now();
  EXPECT_EQ(SendSNMPInform(To(receiver).c_str(), "public", nullptr, "141.0.1", "x", 1, 300), ORV_SNMP_NOT_ACKNOWLEDGED);
  // Both attempts must run their full 300 ms. A shorter call would mean that the impostor's answer
  // had ended the wait.
  EXPECT_GE(Elapsed(start), 2 * 300 - 20);
  script.join();
}

// A scripted authoritative engine for ops (SHA-256, AES-128).
class FakeEngine {
 public:
  // SNMPv3 keys are derived from the passphrases and the engine ID together, so these fit only
  // messages made for kFakeEngine.
  FakeEngine() {
    EXPECT_TRUE(snmpv3::UserKeys(kUser, kFakeEngine, &m_keys));
  }
  // Public so that a script can play a reboot by changing them between two replies. Reply reads
  // them afresh for each message, and time does not advance by itself.
  uint32_t boots = 5, time = 100;

  snmpv3::IncomingMessage Parse(const std::string& d) {
    snmpv3::IncomingMessage m;
    EXPECT_TRUE(snmpv3::ParseMessage(reinterpret_cast<const uint8_t*>(d.data()), d.size(), &m));
    return m;
  }
  snmp::ReceivedPdu Open(const snmpv3::IncomingMessage& m) {
    std::string context;
    snmp::ReceivedPdu pdu;
    // The keys are handed over only for an encrypted message; a plain one is opened with none.
    EXPECT_TRUE(snmpv3::OpenScopedPdu(m, m.encrypted ? &m_keys : nullptr, &context, &pdu));
    return pdu;
  }
  // A Report naming the usmStats counter, authenticated or not.
  std::string Report(const snmpv3::IncomingMessage& to, const char* counter, bool authenticated) {
    snmp::VarBind b;
    ber::ParseOid(counter, &b.name.content);
    b.value.syntax = ber::kTimeTicks;  // any counter-like number
    b.value.number = 1;
    // The request id is 0 here, so what ties a Report to its request is the message id that Reply
    // copies.
    return Reply(to, snmp::kPduReport, 0, {b}, authenticated);
  }
  std::string Response(const snmpv3::IncomingMessage& to, int32_t requestId) {
    return Reply(to, snmp::kPduResponse, requestId, {}, true);
  }

 private:
  // Three levels of protection come from two arguments: no keys when unauthenticated, the
  // authentication key alone for an authenticated Report, and both keys for a Response.
  std::string Reply(const snmpv3::IncomingMessage& to, uint8_t type, int32_t requestId,
                    const std::vector<snmp::VarBind>& bindings, bool authenticated) {
    snmp::PduFields f;
    f.type = type;
    f.requestId = requestId;
    snmpv3::OutgoingMessage m;
    // The message id of the request is echoed, since an SNMPv3 sender matches answers by it.
    m.msgId = static_cast<int32_t>(to.msgId);
    m.engineId = kFakeEngine;
    m.boots = boots;
    m.time = time;
    m.userName = authenticated ? kUser.name : "";
    m.contextEngineId = kFakeEngine;
    m.pdu = snmp::EncodePdu(f, bindings);
    std::string wire;
    // Copying just the authentication half leaves the privacy fields at their defaults, so the
    // Report is signed but not encrypted.
    snmpv3::SecurityKeys authOnly;
    authOnly.auth = m_keys.auth;
    authOnly.authKey = m_keys.authKey;
    EXPECT_TRUE(snmpv3::EncodeMessage(m, authenticated ? (type == snmp::kPduReport ? &authOnly : &m_keys) : nullptr,
                                      &wire));
    return wire;
  }
  snmpv3::SecurityKeys m_keys;
};

// Four datagrams tell the story: the discovery probe, the inform with boots 5, the same inform
// again with boots 6, and a second inform that needs no discovery.
TEST(SnmpInform, NotInTimeWindowAfterARebootLearnsTheEngineAgain) {
  orvtest::UdpReceiver receiver;
  FakeEngine engine;
  std::vector<snmpv3::IncomingMessage> seen;
  // The probe is parsed but not opened, so this list runs one behind seen: informs[0] belongs to
  // seen[1].
  std::vector<snmp::ReceivedPdu> informs;
  std::thread script([&] {
    // Discovery: the Report of an unknown engine ID tells ours.
    receiver.ReceiveAndReply([&](const std::string& d) {
      seen.push_back(engine.Parse(d));
      return engine.Report(seen.back(), "1.3.6.1.6.3.15.1.1.4.0", false);
    });
    // The engine rebooted meanwhile: not in the time window, with its new boots and time.
    receiver.ReceiveAndReply([&](const std::string& d) {
      seen.push_back(engine.Parse(d));
      informs.push_back(engine.Open(seen.back()));
      // Changed after the inform is opened and before the Report is built, so that the Report
      // carries 6 and 3 and the sender can learn them from it.
      engine.boots = 6;
      engine.time = 3;
      return engine.Report(seen.back(), "1.3.6.1.6.3.15.1.1.2.0", true);
    });
    receiver.ReceiveAndReply([&](const std::string& d) {
      seen.push_back(engine.Parse(d));
      informs.push_back(engine.Open(seen.back()));
      return engine.Response(seen.back(), informs.back().fields.requestId);
    });
    // The next inform to this destination uses the cached engine at once.
    receiver.ReceiveAndReply([&](const std::string& d) {
      seen.push_back(engine.Parse(d));
      informs.push_back(engine.Open(seen.back()));
      return engine.Response(seen.back(), informs.back().fields.requestId);
    });
  });
  orvtest::TraceCapture trace;
  EXPECT_EQ(SendSNMPInformV3(To(receiver).c_str(), &kUser, nullptr, "141.0.1", "rebooted", 2, 1000), 0);
  EXPECT_EQ(SendSNMPInformV3(To(receiver).c_str(), &kUser, nullptr, "141.0.1", "cached", 2, 1000), 0);
  script.join();
  // The count alone does not prove that the cache was used, as a new probe would also be the
  // fourth datagram. The engine ID checked in seen[3] does, because a probe has an empty one.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].engineId, "");
  EXPECT_EQ(seen[0].flags, snmpv3::kFlagReportable);
  EXPECT_EQ(seen[1].engineId, kFakeEngine);
  EXPECT_EQ(seen[1].boots, 5);
  EXPECT_EQ(seen[1].flags, snmpv3::kFlagAuth | snmpv3::kFlagPriv | snmpv3::kFlagReportable);
  EXPECT_EQ(seen[2].boots, 6);
  // The engine said 3, and the sender may add the seconds passed since. The bound of 5 leaves room
  // for that and still fails if the old time of 100 was kept.
  EXPECT_LE(seen[2].time, 5);
  EXPECT_EQ(seen[3].engineId, kFakeEngine);
  ASSERT_EQ(informs.size(), 3u);
  EXPECT_EQ(informs[0].fields.type, snmp::kPduInformRequest);
  // The resend after the Report is the same request and keeps its id, while the second call is a
  // new request and must take another.
  EXPECT_EQ(informs[0].fields.requestId, informs[1].fields.requestId);
  EXPECT_NE(informs[1].fields.requestId, informs[2].fields.requestId);
  // Neither passphrase reaches the trace.
  EXPECT_NE(trace.Text().find("User=ops"), std::string::npos);
  // These zero counts mean something only because User=ops was found first, which shows that the
  // trace did record the calls.
  EXPECT_EQ(trace.Count("authpassword1"), 0u);
  EXPECT_EQ(trace.Count("privpassword1"), 0u);
}

TEST(SnmpInform, ReportsOfRefusedUsersAreAuthenticationFailures) {
  const char* counters[] = {"1.3.6.1.6.3.15.1.1.3.0", "1.3.6.1.6.3.15.1.1.5.0", "1.3.6.1.6.3.15.1.1.6.0"};
  for (const char* counter : counters) {
    // A new receiver for each counter gives a new destination, so no engine cached in an earlier
    // round spares the call its discovery and the script sees both datagrams.
    orvtest::UdpReceiver receiver;
    FakeEngine engine;
    std::thread script([&] {
      receiver.ReceiveAndReply([&](const std::string& d) {
        return engine.Report(engine.Parse(d), "1.3.6.1.6.3.15.1.1.4.0", false);
      });
      receiver.ReceiveAndReply([&](const std::string& d) { return engine.Report(engine.Parse(d), counter, false); });
    });
    // The script answers the probe and one inform and then stops. The refusal must come from that
    // one Report; a call that ignored it would run out of retries and return another code.
    EXPECT_EQ(SendSNMPInformV3(To(receiver).c_str(), &kUser, nullptr, "141.0.1", "x", 1, 1000), ORV_SNMP_AUTH_FAILED)
        << counter;
    script.join();
  }
}

// Each argument error its own code, before anything is sent.
TEST(SnmpInform, UnsupportedSecurityIsRefusedBeforeSending) {
  orvtest::UdpReceiver receiver;
  // The cases hold only the c_str() pointer, so this string has to outlive them.
  const std::string longPassphrase(257, 'p');
  struct Case {
    ORV_SnmpUser user;
    int code;
  } cases[] = {
      {{"u", ORV_SNMP_AUTH_NONE, nullptr, ORV_SNMP_PRIV_DES, "privpassword1"}, ORV_SNMP_UNSUPPORTED_SECURITY},  // privacy without auth
      {{"u", ORV_SNMP_AUTH_SHA, "short", ORV_SNMP_PRIV_NONE, nullptr}, ORV_SNMP_UNSUPPORTED_SECURITY},  // under 8 characters
      {{"u", ORV_SNMP_AUTH_SHA, "authpassword1", ORV_SNMP_PRIV_AES128, nullptr}, ORV_SNMP_UNSUPPORTED_SECURITY},  // no priv passphrase
      {{"u", static_cast<ORV_SnmpAuth>(7), "authpassword1", ORV_SNMP_PRIV_NONE, nullptr}, ORV_SNMP_UNSUPPORTED_SECURITY},
      {{"u", ORV_SNMP_AUTH_SHA, "authpassword1", static_cast<ORV_SnmpPriv>(9), "privpassword1"}, ORV_SNMP_UNSUPPORTED_SECURITY},
      {{"a-user-name-longer-than-32-characters", ORV_SNMP_AUTH_NONE, nullptr, ORV_SNMP_PRIV_NONE, nullptr},
       ORV_SNMP_USER_NAME_TOO_LONG},  // RFC 3414: SnmpAdminString (SIZE(1..32))
      {{"u", ORV_SNMP_AUTH_SHA, longPassphrase.c_str(), ORV_SNMP_PRIV_NONE, nullptr}, ORV_SNMP_PASSPHRASE_TOO_LONG},
      {{"u", ORV_SNMP_AUTH_SHA, "authpassword1", ORV_SNMP_PRIV_AES128, longPassphrase.c_str()},
       ORV_SNMP_PASSPHRASE_TOO_LONG},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SendSNMPTrapV3(To(receiver).c_str(), &c.user, nullptr, "141.0.1", "x"), c.code) << c.user.name;
    // No retries and 100 ms keep the test short even if a bad user were let through and the call
    // waited for an answer.
    EXPECT_EQ(SendSNMPInformV3(To(receiver).c_str(), &c.user, nullptr, "141.0.1", "x", 0, 100), c.code);
  }
  // A trap identifier that is no OID: its own code on every v3 and inform path.
  EXPECT_EQ(SendSNMPTrapV3(To(receiver).c_str(), &kUser, nullptr, "141.x.1", "x"), ORV_SNMP_BAD_OID);
  EXPECT_EQ(SendSNMPInform(To(receiver).c_str(), "public", nullptr, "141.x.1", "x", 0, 100), ORV_SNMP_BAD_OID);
  EXPECT_EQ(SendSNMPInformV3(To(receiver).c_str(), &kUser, nullptr, "141.x.1", "x", 0, 100), ORV_SNMP_BAD_OID);
  EXPECT_EQ(SendSNMPTrapV3(To(receiver).c_str(), nullptr, nullptr, "141.0.1", "x"), ORV_SNMP_MISSING_ARGUMENT);
  EXPECT_EQ(SendSNMPInform(To(receiver).c_str(), "public", nullptr, "141.0.1", "x", -1, 100),
            ORV_SNMP_MISSING_ARGUMENT);
  // One look at the end covers all the calls above, since a datagram sent by any of them would
  // still be queued in the socket.
  EXPECT_EQ(receiver.Receive(50), "");
}

}  // namespace
