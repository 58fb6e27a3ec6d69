// Fuzz target: what the inform senders read from the network. An SNMPv3 message (header,
// USM parameters, digest check and decryption under fixed keys, scoped PDU) and a
// community-based message with its PDU; nothing may read past the input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "source/notify/snmp/SnmpPduCodec.hpp"
#include "source/notify/snmp/SnmpUsmUser.hpp"
#include "source/notify/snmp/SnmpV3Message.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const snmpv3::SecurityKeys* keys = [] {
    auto* k = new snmpv3::SecurityKeys;
    const ORV_SnmpUser user{"fuzz", ORV_SNMP_AUTH_SHA, "authpassword1", ORV_SNMP_PRIV_AES128, "privpassword1"};
    snmpv3::UserKeys(user, std::string("\x80\x00\x1f\x88\x80\x01\x02\x03\x04", 9), k);
    return k;
  }();
  snmpv3::IncomingMessage m;
  if (snmpv3::ParseMessage(data, size, &m)) {
    if (m.authParamsOffset > size) __builtin_trap();
    snmpv3::VerifyDigest(data, size, m, *keys);
    std::string context;
    snmp::ReceivedPdu pdu;
    snmpv3::OpenScopedPdu(m, keys, &context, &pdu);
  }
  long version = 0;
  std::string community;
  snmp::ReceivedPdu pdu;
  snmp::DecodeCommunityMessage(data, size, &version, &community, &pdu);
  return 0;
}
