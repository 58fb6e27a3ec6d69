// An independent decoding of SNMP messages through the net-snmp library's own parser,
// to compare what the library encodes with. Header-only: a test that includes it also
// carries the line "// link: -lnetsnmp".
#pragma once

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <string>
#include <vector>

namespace orvtest {

struct NetSnmpBinding {
  std::string name;  // dotted, without a leading dot
  int type = 0;      // ASN_TIMETICKS, ASN_OBJECT_ID, ASN_OCTET_STR, ...
  std::string text;  // octet string bytes, dotted OID, or decimal number
};

struct NetSnmpMessage {
  long version = -1;
  std::string community;
  int command = 0;  // SNMP_MSG_TRAP2 (0xA7), SNMP_MSG_TRAP (0xA4), ...
  long requestId = -1, errorStatus = -1, errorIndex = -1;
  std::vector<NetSnmpBinding> bindings;
};

inline std::string DottedOid(const oid* arcs, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += (i ? "." : "") + std::to_string(arcs[i]);
  return text;
}

// False when net-snmp does not accept the bytes as a community-based message.
inline bool NetSnmpParse(const std::string& wire, NetSnmpMessage* out) {
  std::vector<u_char> data(wire.begin(), wire.end());
  u_char community[1024];
  size_t communityLength = sizeof community;
  size_t length = data.size();
  long version = -1;
  u_char* pduStart = snmp_comstr_parse(data.data(), &length, community, &communityLength, &version);
  if (pduStart == nullptr) return false;
  out->version = version;
  out->community.assign(reinterpret_cast<char*>(community), communityLength);
  netsnmp_pdu* pdu = static_cast<netsnmp_pdu*>(calloc(1, sizeof(netsnmp_pdu)));
  pdu->version = version;
  bool ok = snmp_pdu_parse(pdu, pduStart, &length) == 0;
  if (ok) {
    out->command = pdu->command;
    out->requestId = pdu->reqid;
    out->errorStatus = pdu->errstat;
    out->errorIndex = pdu->errindex;
    for (netsnmp_variable_list* v = pdu->variables; v != nullptr; v = v->next_variable) {
      NetSnmpBinding b;
      b.name = DottedOid(v->name, v->name_length);
      b.type = v->type;
      if (v->type == ASN_OCTET_STR)
        b.text.assign(reinterpret_cast<char*>(v->val.string), v->val_len);
      else if (v->type == ASN_OBJECT_ID)
        b.text = DottedOid(v->val.objid, v->val_len / sizeof(oid));
      else if (v->val.integer != nullptr)
        b.text = std::to_string(static_cast<unsigned long>(*v->val.integer));
      out->bindings.push_back(b);
    }
  }
  snmp_free_pdu(pdu);
  return ok;
}

}  // namespace orvtest
