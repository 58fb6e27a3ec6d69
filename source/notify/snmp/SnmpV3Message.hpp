// SNMPv3 messages (RFC 3412 section 6) with the User-based Security Model's parameters
// (RFC 3414 section 2.4):
//
//   SNMPv3Message ::= SEQUENCE {
//     msgVersion INTEGER (3),
//     msgGlobalData SEQUENCE { msgID INTEGER, msgMaxSize INTEGER,
//                              msgFlags OCTET STRING (1: auth 1, priv 2, reportable 4),
//                              msgSecurityModel INTEGER (3 = USM) },
//     msgSecurityParameters OCTET STRING containing
//       SEQUENCE { msgAuthoritativeEngineID OCTET STRING, msgAuthoritativeEngineBoots
//                  INTEGER, msgAuthoritativeEngineTime INTEGER, msgUserName OCTET STRING,
//                  msgAuthenticationParameters OCTET STRING, msgPrivacyParameters OCTET STRING },
//     msgData CHOICE { plaintext ScopedPDU, encryptedPDU OCTET STRING } }
//   ScopedPDU ::= SEQUENCE { contextEngineID OCTET STRING, contextName OCTET STRING, PDU }
//
// The digest is the HMAC of the whole message with msgAuthenticationParameters zeroed
// (RFC 3414 section 6.3.1, 7.3.1). Pure functions; safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "orvnotify/orvnotify_snmp.h"
#include "source/notify/snmp/SnmpPduCodec.hpp"
#include "source/util/crypto/SecretBytes.hpp"

namespace snmpv3 {

enum Flags : uint8_t { kFlagAuth = 0x01, kFlagPriv = 0x02, kFlagReportable = 0x04 };
constexpr long kUsmSecurityModel = 3;
constexpr int32_t kMaxMessageSize = 65507;  // what we accept: the largest UDP payload

// A user's keys localized to the authoritative engine of one message.
struct SecurityKeys {
  ORV_SnmpAuth auth = ORV_SNMP_AUTH_NONE;
  SecretBytes authKey;
  ORV_SnmpPriv priv = ORV_SNMP_PRIV_NONE;
  SecretBytes privKey;
};

struct OutgoingMessage {
  int32_t msgId = 0;
  uint8_t flags = 0;  // auth and priv are taken from the keys; reportable from here
  std::string engineId;  // the authoritative engine
  uint32_t boots = 0, time = 0;
  std::string userName;
  std::string contextEngineId;
  std::string contextName;
  std::string pdu;  // one encoded PDU
};

// Builds the whole message; keys may be null (noAuthNoPriv). False on a failure.
bool EncodeMessage(const OutgoingMessage& message, const SecurityKeys* keys, std::string* out);

struct IncomingMessage {
  long msgId = 0, maxSize = 0, securityModel = 0;
  uint8_t flags = 0;
  std::string engineId;
  long boots = 0, time = 0;
  std::string userName, authParams, privParams;
  size_t authParamsOffset = 0;  // of msgAuthenticationParameters' content in the message
  bool encrypted = false;
  std::string msgData;  // the ScopedPDU bytes, or the encrypted ones
};

// False for bytes that are not an SNMPv3 message with USM parameters.
bool ParseMessage(const uint8_t* data, size_t length, IncomingMessage* out);
// True when the message carries the right digest under keys.
bool VerifyDigest(const uint8_t* data, size_t length, const IncomingMessage& message, const SecurityKeys& keys);
// The scoped PDU, decrypted under keys when the message is encrypted (keys may be null
// for a plaintext one).
bool OpenScopedPdu(const IncomingMessage& message, const SecurityKeys* keys, std::string* contextEngineId,
                   snmp::ReceivedPdu* pdu);

}  // namespace snmpv3
