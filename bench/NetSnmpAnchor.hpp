// net-snmp as the anchor of the SNMP benchmarks: its library set up without configuration
// files, the notification the library sends (sysUpTime.0, snmpTrapOID.0 =
// 1.3.6.1.4.1.5931.141.0.5 and one text binding), and the two ways a host program would
// send with it: a session per notification, or one session for all.
#pragma once

#include <benchmark/benchmark.h>
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstring>
#include <functional>
#include <string>

inline void InitNetSnmp() {
  static bool initialised = false;
  if (!initialised) {
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
    init_snmp("orvnotify-bench");
    initialised = true;
  }
}

// A community-based session (v1 or v2c, community public) to peer ("udp:HOST:PORT").
inline netsnmp_session* NetSnmpCommunitySession(const std::string& peer, long version) {
  netsnmp_session settings;
  snmp_sess_init(&settings);
  settings.peername = const_cast<char*>(peer.c_str());
  settings.version = version;
  settings.community = reinterpret_cast<u_char*>(const_cast<char*>("public"));
  settings.community_len = 6;
  return snmp_open(&settings);
}

// A TRAP2 or INFORM PDU with the bindings of SendSNMPTrapEx number 5.
inline netsnmp_pdu* NetSnmpNotification(int command, const char* text) {
  static const oid kUpTime[] = {1, 3, 6, 1, 2, 1, 1, 3, 0};
  static const oid kTrapOidName[] = {1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0};
  static const oid kTrapOid[] = {1, 3, 6, 1, 4, 1, 5931, 141, 0, 5};
  netsnmp_pdu* pdu = snmp_pdu_create(command);
  u_long ticks = get_uptime();
  snmp_pdu_add_variable(pdu, kUpTime, OID_LENGTH(kUpTime), ASN_TIMETICKS, &ticks, sizeof ticks);
  snmp_pdu_add_variable(pdu, kTrapOidName, OID_LENGTH(kTrapOidName), ASN_OBJECT_ID, kTrapOid, sizeof kTrapOid);
  snmp_pdu_add_variable(pdu, kTrapOid, OID_LENGTH(kTrapOid), ASN_OCTET_STR, text, std::strlen(text));
  return pdu;
}

// Sends a notification without waiting; false when net-snmp refused it.
inline bool NetSnmpSend(netsnmp_session* session, netsnmp_pdu* pdu) {
  if (snmp_send(session, pdu) != 0) return true;
  snmp_free_pdu(pdu);
  return false;
}

// One notification per call: open, send, close.
inline void NetSnmpSessionPerCall(benchmark::State& state, const std::function<netsnmp_session*()>& open,
                                  const std::function<bool(netsnmp_session*)>& send) {
  InitNetSnmp();
  for (auto _ : state) {
    netsnmp_session* session = open();
    bool sent = session != nullptr && send(session);
    if (session) snmp_close(session);
    if (!sent) {
      state.SkipWithError("net-snmp failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

// Every notification over one session.
inline void NetSnmpOneSession(benchmark::State& state, const std::function<netsnmp_session*()>& open,
                              const std::function<bool(netsnmp_session*)>& send) {
  InitNetSnmp();
  netsnmp_session* session = open();
  for (auto _ : state) {
    if (session == nullptr || !send(session)) {
      state.SkipWithError("net-snmp failed");
      break;
    }
  }
  if (session) snmp_close(session);
  state.SetItemsProcessed(state.iterations());
}
