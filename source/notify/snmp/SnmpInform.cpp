// Informs (RFC 3416 InformRequest-PDU, section 4.2.7): the notification's bindings in an
// InformRequest, acknowledged by a Response-PDU with the same request-id. v2c over a
// community (RFC 1901); v3 with USM, where the receiver is the authoritative engine:
// its engine ID, boots and time are discovered by a Report exchange (RFC 3414 section
// 4) and cached per destination, and learned again when a Report says the message was
// not in its time window or named an unknown engine.
#include <string>
#include <vector>

#include "frame/DebugTrace.hpp"
#include "frame/ResultReasons.hpp"
#include "source/notify/snmp/SNMPLimits.hpp"
#include "source/notify/snmp/SnmpExchange.hpp"
#include "source/notify/snmp/SnmpNotifications.hpp"
#include "source/notify/snmp/SnmpRemoteEngines.hpp"
#include "source/notify/snmp/SnmpUsmUser.hpp"

namespace snmp {

namespace {

// usmStats counters (RFC 3414 section 5) that a Report names.
const char kUsmStats[] = "1.3.6.1.6.3.15.1.1.";
const char kNotInTimeWindows[] = "1.3.6.1.6.3.15.1.1.2.0";
const char kUnknownEngineIds[] = "1.3.6.1.6.3.15.1.1.4.0";
// snmpUnknownSecurityModels and the other MPD counters (RFC 3412 section 5).
const char kMpdStats[] = "1.3.6.1.6.3.11.2.1.";
// Report rounds before giving up: discovery, the time window, one more for a reboot.
constexpr int kMaxRounds = 3;
// The judge's verdict that the engine must be learned again.
constexpr int kLearnAgain = 2;

int Acknowledged(const ReceivedPdu& pdu) {
  if (pdu.fields.errorStatus == 0) return 0;
  DebugTrace(ORV_TRACE_ERROR, "SendSNMPInform", "Response with error-status %d\n", pdu.fields.errorStatus);
  return ORVNOTIFY_FAMILY_SNMP - ORV_REASON_REFUSED;
}

// What every inform starts with: the peer opened, the bindings and the InformRequest's
// fields, whose request id stays the same for every retry and round.
struct Prepared {
  Destination destination;
  UdpPeer peer;
  std::vector<VarBind> bindings;
  PduFields fields;
};

int Prepare(const Notification& n, Prepared* p) {
  if (!ParseDestination(n.destination, &p->destination)) return ORV_SNMP_MISSING_ARGUMENT;
  if (!BindingsOf(n, UpTimeCounter(), &p->bindings))
    return ORV_SNMP_BAD_OID;
  p->fields.type = kPduInformRequest;
  p->fields.requestId = NextRequestId();
  p->peer.SetDeadline(n.deadline);
  return p->peer.Open(p->destination, true);  // only the destination answers
}

std::string EngineKey(const Destination& d) { return d.host + "|" + std::to_string(d.port); }

// Discovery: an unauthenticated, reportable request with an empty engine ID and user
// name; the Report that answers it carries the engine's ID, boots and time.
int Discover(UdpPeer* peer, int retries, int timeoutMs, const Deadline& deadline, snmpv3::RemoteEngine* engine) {
  PduFields fields;
  fields.type = kPduGetRequest;
  fields.requestId = NextRequestId();
  snmpv3::OutgoingMessage probe;
  probe.msgId = NextRequestId();
  probe.flags = snmpv3::kFlagReportable;
  probe.pdu = EncodePdu(fields, {});
  std::string wire;
  if (!snmpv3::EncodeMessage(probe, nullptr, &wire)) return ORV_SNMP_NO_MEMORY;
  int rc = Exchange(peer, wire, retries, timeoutMs, deadline, [&](const std::string& d) {
    snmpv3::IncomingMessage m;
    std::string contextEngine;
    ReceivedPdu pdu;
    const auto* bytes = reinterpret_cast<const uint8_t*>(d.data());
    if (!snmpv3::ParseMessage(bytes, d.size(), &m) || m.msgId != probe.msgId || m.engineId.empty() ||
        !snmpv3::OpenScopedPdu(m, nullptr, &contextEngine, &pdu) || pdu.fields.type != kPduReport)
      return kNotOurs;
    engine->id = m.engineId;
    engine->boots = static_cast<uint32_t>(m.boots);
    engine->time = static_cast<uint32_t>(m.time);
    engine->learnedMs = MonotonicMs();
    return 0;
  });
  if (rc == ORV_SNMP_NOT_ACKNOWLEDGED) {
    DebugTrace(ORV_TRACE_ERROR, "SendSNMPInformV3", "No Report to the engine discovery\n");
    return ORV_SNMP_DISCOVERY_FAILED;
  }
  return rc;
}

// The verdict on a datagram answering our v3 inform.
int JudgeV3(const std::string& d, int32_t msgId, int32_t requestId, const snmpv3::SecurityKeys& keys,
            snmpv3::RemoteEngine* engine) {
  snmpv3::IncomingMessage m;
  std::string contextEngine;
  ReceivedPdu pdu;
  const auto* bytes = reinterpret_cast<const uint8_t*>(d.data());
  if (!snmpv3::ParseMessage(bytes, d.size(), &m) || m.msgId != msgId) return kNotOurs;
  bool authentic = (m.flags & snmpv3::kFlagAuth) != 0;
  if (authentic && (keys.auth == ORV_SNMP_AUTH_NONE || !snmpv3::VerifyDigest(bytes, d.size(), m, keys)))
    return kNotOurs;
  if (!snmpv3::OpenScopedPdu(m, &keys, &contextEngine, &pdu)) return kNotOurs;
  if (pdu.fields.type == kPduResponse) {
    if (pdu.fields.requestId != requestId || (keys.auth != ORV_SNMP_AUTH_NONE && !authentic)) return kNotOurs;
    return Acknowledged(pdu);
  }
  if (pdu.fields.type != kPduReport) return kNotOurs;
  std::string counter = pdu.bindings.empty() ? std::string() : pdu.bindings[0].first;
  DebugTrace(ORV_TRACE_INFO, "SendSNMPInformV3", "Report %s\n", counter.c_str());
  if (counter == kNotInTimeWindows || counter == kUnknownEngineIds) {
    // An authentic Report carries the engine's own boots and time (RFC 3414 section 4).
    if (authentic && counter == kNotInTimeWindows && m.engineId == engine->id) {
      engine->boots = static_cast<uint32_t>(m.boots);
      engine->time = static_cast<uint32_t>(m.time);
      engine->learnedMs = MonotonicMs();
    } else {
      engine->id.clear();
    }
    return kLearnAgain;
  }
  if (counter.rfind(kUsmStats, 0) == 0) {
    DebugTrace(ORV_TRACE_ERROR, "SendSNMPInformV3", "The receiver refused the user: %s\n", counter.c_str());
    return ORV_SNMP_AUTH_FAILED;
  }
  if (counter.rfind(kMpdStats, 0) == 0) return ORV_SNMP_UNSUPPORTED_SECURITY;
  return ORVNOTIFY_FAMILY_SNMP - ORV_REASON_UNEXPECTED_REPLY;
}

}  // namespace

int SendInformV2c(const Notification& n, const char* community, int retries, int timeoutMs) {
  DebugTrace(ORV_TRACE_INFO, "SendSNMPInform", "To=%s, Community=%s, Retries=%d, Timeout=%d\n", n.destination,
             *community ? "(hidden)" : "", retries, timeoutMs);
  Prepared p;
  int rc = Prepare(n, &p);
  if (rc != 0) return rc;
  std::string wire = EncodeV2cMessage(community, p.fields, p.bindings);
  if (wire.empty()) return ORV_SNMP_NO_MEMORY;
  return Exchange(&p.peer, wire, retries, timeoutMs, n.deadline, [&](const std::string& d) {
    long version = -1;
    std::string answeredCommunity;
    ReceivedPdu pdu;
    if (!DecodeCommunityMessage(reinterpret_cast<const uint8_t*>(d.data()), d.size(), &version, &answeredCommunity,
                                &pdu) ||
        version != 1 || pdu.fields.type != kPduResponse || pdu.fields.requestId != p.fields.requestId)
      return kNotOurs;
    return Acknowledged(pdu);
  });
}

int SendInformV3(const Notification& n, const ORV_SnmpUser* user, int retries, int timeoutMs) {
  int checked = snmpv3::CheckUser(user);
  if (checked != 0) return checked;
  DebugTrace(ORV_TRACE_INFO, "SendSNMPInformV3", "To=%s, User=%s, Auth=%d, Priv=%d, Retries=%d, Timeout=%d\n",
             n.destination, user->name, user->auth, user->priv, retries, timeoutMs);
  Prepared p;
  int rc = Prepare(n, &p);
  if (rc != 0) return rc;
  std::string pdu = EncodePdu(p.fields, p.bindings);
  if (pdu.empty()) return ORV_SNMP_NO_MEMORY;

  std::string key = EngineKey(p.destination);
  snmpv3::RemoteEngine engine;
  if (!snmpv3::FindRemoteEngine(key, &engine)) engine.id.clear();
  for (int round = 0; round < kMaxRounds; ++round) {
    if (n.deadline.Expired()) return ORV_SNMP_TIMEOUT;
    if (engine.id.empty()) {
      rc = Discover(&p.peer, retries, timeoutMs, n.deadline, &engine);
      if (rc != 0) return rc;
    }
    snmpv3::RemoteEngine used = engine;
    snmpv3::RememberRemoteEngine(key, engine);
    snmpv3::SecurityKeys keys;
    if (!snmpv3::UserKeys(*user, engine.id, &keys)) return ORV_SNMP_UNSUPPORTED_SECURITY;
    snmpv3::OutgoingMessage message;
    message.msgId = NextRequestId();
    message.flags = snmpv3::kFlagReportable;
    message.engineId = engine.id;
    message.boots = engine.boots;
    message.time = engine.TimeNow(MonotonicMs());
    message.userName = user->name;
    message.contextEngineId = engine.id;
    message.pdu = pdu;
    std::string wire;
    if (!snmpv3::EncodeMessage(message, &keys, &wire)) return ORV_SNMP_NO_MEMORY;
    rc = Exchange(&p.peer, wire, retries, timeoutMs, n.deadline, [&](const std::string& d) {
      return JudgeV3(d, message.msgId, p.fields.requestId, keys, &engine);
    });
    if (rc != kLearnAgain) return rc;
    if (engine.id.empty() || (engine.boots == used.boots && engine.time == used.time)) {
      snmpv3::ForgetRemoteEngine(key);
      engine.id.clear();
    }
  }
  return ORV_SNMP_DISCOVERY_FAILED;
}

}  // namespace snmp
