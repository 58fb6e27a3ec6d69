/*
 * Builds and takes apart SNMPv3 messages. EncodeMessage wraps the PDU in a scoped PDU, encrypts it
 * when the keys ask for privacy, writes the header fields in front with a zeroed digest field, and
 * patches the digest in last. On receipt ParseMessage runs first and records where the digest
 * field lies; VerifyDigest needs that offset and the same bytes, and OpenScopedPdu decrypts and
 * decodes the PDU. Neither ParseMessage nor OpenScopedPdu checks the digest, so a caller that
 * needs authenticated data calls VerifyDigest before using the result.
 */
#include "source/notify/snmp/SnmpV3Message.hpp"

#include "source/notify/snmp/UsmKeys.hpp"
#include "source/notify/snmp/UsmPrivacy.hpp"

namespace snmpv3 {

namespace {

size_t Octets(size_t n) { return ber::TlvSize(n); }
size_t Int(long v) { return ber::IntegerSize(static_cast<uint32_t>(v)); }

// ScopedPDU bytes for message.
std::string ScopedPdu(const OutgoingMessage& m) {
  size_t content = Octets(m.contextEngineId.size()) + Octets(m.contextName.size()) + m.pdu.size();
  std::string out(ber::TlvSize(content), '\0');
  ber::Writer w(reinterpret_cast<uint8_t*>(&out[0]), out.size());
  w.Header(ber::kSequence, content);
  w.Bytes(ber::kOctetString, m.contextEngineId.data(), m.contextEngineId.size());
  w.Bytes(ber::kOctetString, m.contextName.data(), m.contextName.size());
  // The PDU arrives encoded; it fills the rest.
  if (!w.Ok() || w.Size() != out.size() - m.pdu.size()) return std::string();
  // Overwrites as many placeholder bytes as the PDU has, so the length in the header, which
  // already counts the PDU, stays right.
  out.replace(w.Size(), m.pdu.size(), m.pdu);
  return out;
}

}  // namespace

bool EncodeMessage(const OutgoingMessage& m, const SecurityKeys* keys, std::string* out) {
  ORV_SnmpAuth auth = keys ? keys->auth : ORV_SNMP_AUTH_NONE;
  ORV_SnmpPriv priv = keys && auth != ORV_SNMP_AUTH_NONE ? keys->priv : ORV_SNMP_PRIV_NONE;
  // The auth and priv bits follow the keys, whatever m.flags says: authentication, privacy and
  // reportable give 0x01 | 0x02 | 0x04 = 0x07, while null keys leave at most 0x04.
  uint8_t flags = static_cast<uint8_t>((m.flags & kFlagReportable) | (auth != ORV_SNMP_AUTH_NONE ? kFlagAuth : 0) |
                                       (priv != ORV_SNMP_PRIV_NONE ? kFlagPriv : 0));

  std::string scoped = ScopedPdu(m);
  if (scoped.empty()) return false;
  uint8_t salt[usm::kSaltLength] = {};
  std::string msgData;
  if (priv != ORV_SNMP_PRIV_NONE) {
    // The salt, boots and time used here also travel unencrypted in the message, because the
    // receiver needs the same three values to decrypt. Encryption comes before the digest, which
    // covers the encrypted bytes.
    usm::NextSalt(priv, m.boots, salt);
    std::string cipher;
    if (!usm::Encrypt(priv, keys->privKey, m.boots, m.time, salt, reinterpret_cast<const uint8_t*>(scoped.data()),
                      scoped.size(), &cipher))
      return false;
    msgData.resize(Octets(cipher.size()));
    ber::Writer w(reinterpret_cast<uint8_t*>(&msgData[0]), msgData.size());
    w.Bytes(ber::kOctetString, cipher.data(), cipher.size());
  } else {
    msgData = std::move(scoped);
  }

  size_t authLength = usm::AuthParamLength(auth);
  size_t privLength = priv != ORV_SNMP_PRIV_NONE ? usm::kSaltLength : 0;
  size_t usmContent = Octets(m.engineId.size()) + Int(m.boots) + Int(m.time) + Octets(m.userName.size()) +
                      Octets(authLength) + Octets(privLength);
  size_t globalContent = Int(m.msgId) + Int(kMaxMessageSize) + Octets(1) + Int(kUsmSecurityModel);
  // These sums must cover the same fields as the Writer calls below. A field added in only one of
  // the two places makes the size test ahead of the msgData copy fail.
  size_t content = Int(3) + ber::TlvSize(globalContent) + Octets(ber::TlvSize(usmContent)) + msgData.size();

  out->assign(ber::TlvSize(content), '\0');
  ber::Writer w(reinterpret_cast<uint8_t*>(&(*out)[0]), out->size());
  w.Header(ber::kSequence, content);
  w.Integer(ber::kInteger, 3);
  w.Header(ber::kSequence, globalContent);
  w.Integer(ber::kInteger, static_cast<uint32_t>(m.msgId));
  w.Integer(ber::kInteger, static_cast<uint32_t>(kMaxMessageSize));
  w.Bytes(ber::kOctetString, &flags, 1);
  w.Integer(ber::kInteger, kUsmSecurityModel);
  w.Header(ber::kOctetString, ber::TlvSize(usmContent));
  w.Header(ber::kSequence, usmContent);
  w.Bytes(ber::kOctetString, m.engineId.data(), m.engineId.size());
  w.Integer(ber::kInteger, m.boots);
  w.Integer(ber::kInteger, m.time);
  w.Bytes(ber::kOctetString, m.userName.data(), m.userName.size());
  // Stands in for the digest, which is computed with this field zeroed. AuthParamLength must not
  // exceed 48, the size of this array and of digest below; without authentication the field is
  // written empty.
  const uint8_t zeros[48] = {};
  w.Bytes(ber::kOctetString, zeros, authLength);
  // The digest field has just been written, so it ends at w.Size(): with 90 bytes written and a
  // 12-byte digest it starts at 78.
  size_t authOffset = w.Size() - authLength;
  w.Bytes(ber::kOctetString, salt, privLength);
  size_t dataOffset = w.Size();
  if (!w.Ok() || out->size() - dataOffset != msgData.size()) return false;
  out->replace(dataOffset, msgData.size(), msgData);
  if (auth == ORV_SNMP_AUTH_NONE) return true;
  uint8_t digest[48];
  if (!usm::AuthDigest(auth, keys->authKey, reinterpret_cast<const uint8_t*>(out->data()), out->size(), digest))
    return false;
  out->replace(authOffset, authLength, reinterpret_cast<const char*>(digest), authLength);
  return true;
}

bool ParseMessage(const uint8_t* data, size_t length, IncomingMessage* out) {
  ber::Reader all(data, length), message, global, flags, security, usmParams, authParams;
  long version = 0;
  // The chain reads the fields in wire order and stops at the first mismatch, so after a false
  // return out may be partly filled and must not be used.
  if (!all.Expect(ber::kSequence, &message) || !message.ExpectInteger(ber::kInteger, &version) || version != 3 ||
      !message.Expect(ber::kSequence, &global) || !global.ExpectInteger(ber::kInteger, &out->msgId) ||
      !global.ExpectInteger(ber::kInteger, &out->maxSize) || !global.Expect(ber::kOctetString, &flags) ||
      flags.Size() != 1 || !global.ExpectInteger(ber::kInteger, &out->securityModel) ||
      out->securityModel != kUsmSecurityModel || !message.Expect(ber::kOctetString, &security) ||
      !security.Expect(ber::kSequence, &usmParams) || !usmParams.ExpectText(ber::kOctetString, &out->engineId) ||
      !usmParams.ExpectInteger(ber::kInteger, &out->boots) || !usmParams.ExpectInteger(ber::kInteger, &out->time) ||
      !usmParams.ExpectText(ber::kOctetString, &out->userName) || !usmParams.Expect(ber::kOctetString, &authParams) ||
      !usmParams.ExpectText(ber::kOctetString, &out->privParams))
    return false;
  out->flags = flags.Data()[0];
  out->authParams = authParams.Text();
  // Counted from the start of data, not of the enclosing field, because VerifyDigest zeroes the
  // field within the whole message.
  out->authParamsOffset = static_cast<size_t>(authParams.Data() - data);
  if (message.AtEnd()) return false;
  const uint8_t* rest = message.Data();
  uint8_t tag = rest[0];
  ber::Reader msgData;
  // The tag alone decides this; the priv bit in flags is not consulted.
  out->encrypted = tag == ber::kOctetString;
  if (out->encrypted) {
    if (!message.Expect(ber::kOctetString, &msgData)) return false;
    out->msgData = msgData.Text();
  } else {
    // OpenScopedPdu expects the SEQUENCE header too, but msgData covers only the content, so the
    // bytes are copied from rest. With 200 bytes left before Expect and 0 after it, all 200 are
    // taken.
    size_t left = message.Size();
    if (!message.Expect(ber::kSequence, &msgData)) return false;
    out->msgData.assign(reinterpret_cast<const char*>(rest), left - message.Size());
  }
  return true;
}

bool VerifyDigest(const uint8_t* data, size_t length, const IncomingMessage& m, const SecurityKeys& keys) {
  size_t n = usm::AuthParamLength(keys.auth);
  // The received digest must have the protocol's full length, so a shortened one cannot match on
  // fewer bytes. Keys without authentication (n is 0) fail here instead of passing.
  if (n == 0 || m.authParams.size() != n || m.authParamsOffset + n > length) return false;
  std::string copy(reinterpret_cast<const char*>(data), length);
  copy.replace(m.authParamsOffset, n, n, '\0');
  uint8_t digest[48];
  if (!usm::AuthDigest(keys.auth, keys.authKey, reinterpret_cast<const uint8_t*>(copy.data()), copy.size(), digest))
    return false;
  return CRYPTO_memcmp(digest, m.authParams.data(), n) == 0;
}

bool OpenScopedPdu(const IncomingMessage& m, const SecurityKeys* keys, std::string* contextEngineId,
                   snmp::ReceivedPdu* pdu) {
  std::string plain;
  const std::string* scoped = &m.msgData;
  if (m.encrypted) {
    if (keys == nullptr || keys->priv == ORV_SNMP_PRIV_NONE || m.privParams.size() != usm::kSaltLength) return false;
    if (!usm::Decrypt(keys->priv, keys->privKey, static_cast<uint32_t>(m.boots), static_cast<uint32_t>(m.time),
                      reinterpret_cast<const uint8_t*>(m.privParams.data()),
                      reinterpret_cast<const uint8_t*>(m.msgData.data()), m.msgData.size(), &plain))
      return false;
    scoped = &plain;
  }
  ber::Reader all(scoped->data(), scoped->size()), body;
  std::string contextName;
  // The context name is read only to reach the PDU behind it. Bytes after the outer SEQUENCE are
  // not refused, so padding left by a block cipher does no harm.
  return all.Expect(ber::kSequence, &body) && body.ExpectText(ber::kOctetString, contextEngineId) &&
         body.ExpectText(ber::kOctetString, &contextName) && snmp::DecodePdu(&body, pdu);
}

}  // namespace snmpv3
