// SNMPv3 messages: what the library encodes, decoded independently by net-snmp's own
// message parser with its USM (digest check, decryption, the user localized to our
// engine), for each security level; our own reader of the same bytes; refusals of a
// changed byte and of truncations.
// link: -lnetsnmp
#include "source/notify/snmp/SnmpV3Message.hpp"

#include <gtest/gtest.h>
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/library/snmpusm.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "source/notify/snmp/SnmpUsmUser.hpp"

namespace {

// The length is given because the second byte is zero. The same 13 bytes stand in hex after -e in
// kLevels, and both must change together.
const std::string kEngine("\x80\x00\x17\x2b\x05\x11\x22\x33\x44\x55\x66\x77\x88", 13);

struct Level {
  const char* name;
  ORV_SnmpAuth auth;
  ORV_SnmpPriv priv;
  // Must name the same algorithms and passphrases as the ORV_SnmpUser built from this entry, or
  // net-snmp derives other keys and refuses the message.
  const char* netSnmpLine;  // the same user for net-snmp's createUser
};

// The order matters: EveryTruncationRefused takes entry 3, which has to be a level with both
// authentication and privacy.
const Level kLevels[] = {
    {"plain", ORV_SNMP_AUTH_NONE, ORV_SNMP_PRIV_NONE, "-e 0x8000172b051122334455667788 plain"},
    {"shaonly", ORV_SNMP_AUTH_SHA, ORV_SNMP_PRIV_NONE,
     "-e 0x8000172b051122334455667788 shaonly SHA authpassword1"},
    {"md5des", ORV_SNMP_AUTH_MD5, ORV_SNMP_PRIV_DES,
     "-e 0x8000172b051122334455667788 md5des MD5 authpassword1 DES privpassword1"},
    {"sha256aes", ORV_SNMP_AUTH_SHA256, ORV_SNMP_PRIV_AES128,
     "-e 0x8000172b051122334455667788 sha256aes SHA-256 authpassword1 AES privpassword1"},
    {"sha512aes256", ORV_SNMP_AUTH_SHA512, ORV_SNMP_PRIV_AES256,
     "-e 0x8000172b051122334455667788 sha512aes256 SHA-512 authpassword1 AES256 privpassword1"},
};

// The flag keeps a second call in the same process from starting the library and adding the users
// again. It has no lock, so call this from one thread.
void InitNetSnmp() {
  static bool done = false;
  if (done) return;
  ::setenv("MIBS", "", 1);  // numeric OIDs only: no MIB files to load
  // These options must be set before init_snmp. They keep the machine's own net-snmp configuration
  // and saved state out of the test, and keep the test from saving any.
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
  init_snmp("orvnotify-test");
  for (const Level& l : kLevels) {
    // A copy, because the parser takes a writable line and the table is constant.
    std::string line = l.netSnmpLine;
    usm_parse_create_usmUser("createUser", &line[0]);
  }
  done = true;
}

// Builds one trap for the given level. Both passphrases are filled in even for "plain"; the auth
// and priv values decide the level. The message id (4242) and the request id (77) differ, so a
// mix-up of the two would show.
std::string Encoded(const Level& l, std::vector<snmp::VarBind>* bindings) {
  EXPECT_TRUE(snmp::NotificationBindings(".1.3.6.1.4.1.5931", "141.0.4", "one\ntwo", 1234, bindings));
  snmp::PduFields fields;
  fields.type = snmp::kPduTrapV2;
  fields.requestId = 77;
  snmpv3::OutgoingMessage m;
  m.msgId = 4242;
  m.engineId = kEngine;
  m.boots = 7;
  m.time = 99;
  m.userName = l.name;
  // The sender of a trap is the authoritative engine, so the context engine and the security
  // engine are the same.
  m.contextEngineId = kEngine;
  m.pdu = snmp::EncodePdu(fields, *bindings);
  ORV_SnmpUser user{l.name, l.auth, "authpassword1", l.priv, "privpassword1"};
  snmpv3::SecurityKeys keys;
  EXPECT_TRUE(snmpv3::UserKeys(user, kEngine, &keys));
  std::string wire;
  EXPECT_TRUE(snmpv3::EncodeMessage(m, &keys, &wire));
  return wire;
}

TEST(SnmpV3Message, NetSnmpAcceptsEveryLevel) {
  InitNetSnmp();
  for (const Level& l : kLevels) {
    std::vector<snmp::VarBind> bindings;
    std::string wire = Encoded(l, &bindings);
    netsnmp_session session;
    snmp_sess_init(&session);
    session.version = SNMP_VERSION_3;
    netsnmp_pdu* pdu = snmp_pdu_create(0);
    // net-snmp gets a writable copy and a length that it may update, so wire stays intact for the
    // changed-byte check further down.
    std::vector<u_char> data(wire.begin(), wire.end());
    size_t length = data.size();
    ASSERT_EQ(snmpv3_parse(pdu, data.data(), &length, nullptr, &session), SNMPERR_SUCCESS) << l.name;
    EXPECT_EQ(pdu->command, SNMP_MSG_TRAP2) << l.name;
    EXPECT_EQ(pdu->msgid, 4242);
    EXPECT_EQ(std::string(pdu->securityName, pdu->securityNameLen), l.name);
    // Privacy is tested first: an entry with privacy also has authentication and would otherwise
    // match the lower level.
    EXPECT_EQ(pdu->securityLevel, l.priv != ORV_SNMP_PRIV_NONE   ? SNMP_SEC_LEVEL_AUTHPRIV
                                  : l.auth != ORV_SNMP_AUTH_NONE ? SNMP_SEC_LEVEL_AUTHNOPRIV
                                                                 : SNMP_SEC_LEVEL_NOAUTH);
    // The scoped PDU that net-snmp checked and decrypted holds the bindings.
    std::vector<std::string> texts;
    int count = 0;
    // Counts every binding but collects the octet strings alone. The uptime and the trap OID have
    // other types, so four bindings give two texts.
    for (netsnmp_variable_list* v = pdu->variables; v != nullptr; v = v->next_variable, ++count)
      if (v->type == ASN_OCTET_STR) texts.emplace_back(reinterpret_cast<char*>(v->val.string), v->val_len);
    EXPECT_EQ(count, 4) << l.name;
    EXPECT_EQ(texts, (std::vector<std::string>{"one", "two"})) << l.name;
    EXPECT_EQ(pdu->reqid, 77);
    snmp_free_pdu(pdu);
    // Without authentication there is no digest that could reveal the change.
    if (l.auth == ORV_SNMP_AUTH_NONE) continue;
    // net-snmp checks the digest: one changed byte of the data and it refuses.
    data.assign(wire.begin(), wire.end());
    // The third byte from the end lies in the data, not in a length field, so the structure
    // survives. In "shaonly" it is the t of "two", which becomes u; with privacy it is a byte of
    // ciphertext.
    data[data.size() - 3] ^= 0x01;
    // Set again, since the first parse may have changed it.
    length = data.size();
    pdu = snmp_pdu_create(0);
    EXPECT_NE(snmpv3_parse(pdu, data.data(), &length, nullptr, &session), SNMPERR_SUCCESS) << l.name;
    snmp_free_pdu(pdu);
  }
}

// Follows the order a receiver needs: parse the header, derive the keys for the engine ID, check
// the digest over the whole message, then open the scoped PDU.
TEST(SnmpV3Message, OwnReaderVerifiesAndDecrypts) {
  for (const Level& l : kLevels) {
    std::vector<snmp::VarBind> bindings;
    std::string wire = Encoded(l, &bindings);
    const auto* bytes = reinterpret_cast<const uint8_t*>(wire.data());
    snmpv3::IncomingMessage m;
    ASSERT_TRUE(snmpv3::ParseMessage(bytes, wire.size(), &m)) << l.name;
    EXPECT_EQ(m.msgId, 4242);
    EXPECT_EQ(m.engineId, kEngine);
    EXPECT_EQ(m.boots, 7);
    EXPECT_EQ(m.time, 99);
    EXPECT_EQ(m.userName, l.name);
    EXPECT_EQ(m.encrypted, l.priv != ORV_SNMP_PRIV_NONE);
    ORV_SnmpUser user{l.name, l.auth, "authpassword1", l.priv, "privpassword1"};
    snmpv3::SecurityKeys keys;
    ASSERT_TRUE(snmpv3::UserKeys(user, kEngine, &keys));
    if (l.auth != ORV_SNMP_AUTH_NONE) {
      EXPECT_TRUE(snmpv3::VerifyDigest(bytes, wire.size(), m, keys)) << l.name;
      // Any changed byte after the header breaks the digest.
      std::string changed = wire;
      changed[changed.size() - 3] ^= 0x01;
      snmpv3::IncomingMessage c;
      // Parsing still succeeds, because the header and all lengths are unchanged; it is
      // VerifyDigest that has to catch the change.
      ASSERT_TRUE(snmpv3::ParseMessage(reinterpret_cast<const uint8_t*>(changed.data()), changed.size(), &c));
      EXPECT_FALSE(snmpv3::VerifyDigest(reinterpret_cast<const uint8_t*>(changed.data()), changed.size(), c, keys));
    }
    std::string contextEngine;
    snmp::ReceivedPdu pdu;
    ASSERT_TRUE(snmpv3::OpenScopedPdu(m, &keys, &contextEngine, &pdu)) << l.name;
    EXPECT_EQ(contextEngine, kEngine);
    EXPECT_EQ(pdu.fields.type, snmp::kPduTrapV2);
    EXPECT_EQ(pdu.fields.requestId, 77);
    ASSERT_EQ(pdu.bindings.size(), 4u);
    EXPECT_EQ(pdu.bindings[0].first, "1.3.6.1.2.1.1.3.0");
    EXPECT_EQ(pdu.bindings[0].second, 1234);
  }
}

// Uses the SHA-256 and AES entry. Each cut from 0 bytes to one short of the whole must be refused
// by parsing alone, with no digest check to help.
TEST(SnmpV3Message, EveryTruncationRefused) {
  std::vector<snmp::VarBind> bindings;
  std::string wire = Encoded(kLevels[3], &bindings);
  for (size_t n = 0; n < wire.size(); ++n) {
    snmpv3::IncomingMessage m;
    EXPECT_FALSE(snmpv3::ParseMessage(reinterpret_cast<const uint8_t*>(wire.data()), n, &m)) << n;
  }
}

}  // namespace
