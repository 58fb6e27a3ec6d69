/* ORVNotify C interface: SNMP v1 and v2c traps. Includable from C. */
#ifndef ORVNOTIFY_SNMP_H
#define ORVNOTIFY_SNMP_H

#include <orvnotify/orvnotify_export.h>
#include <orvnotify/orvnotify_codes.h>

/* X(name, value, meaning): see orvnotify_codes.h. The v1 sender returns family codes;
 * the v2c exports return their failing step (-1 to -16) or a family code for a missing
 * argument. */
#define ORVNOTIFY_SNMP_CODES(X)                                                                   \
  X(ORV_SNMP_NOT_SENT, -5000000, "the trap datagram was not sent")                                \
  X(ORV_SNMP_NO_MEMORY, -5000001, "out of memory for the trap message")                           \
  X(ORV_SNMP_INIT_FAILED, -5000002, "the trap socket could not be set up (address, socket or option)") \
  X(ORV_SNMP_MISSING_ARGUMENT, -5000024, "an argument is missing: destination, community or text")  \
  X(ORV_SNMP_SEND_FAILED, -5000028, "sending or receiving failed: the trap datagram was not sent")  \
  X(ORV_SNMP_EX_STARTUP, -1, "SNMP v2c: the SNMP layer did not start")                            \
  X(ORV_SNMP_EX_SESSION, -2, "SNMP v2c: no session could be created")                              \
  X(ORV_SNMP_EX_SOURCE, -3, "SNMP v2c: the local address is not usable")                           \
  X(ORV_SNMP_EX_DESTINATION, -4, "SNMP v2c: the destination is not a usable address")              \
  X(ORV_SNMP_EX_CONTEXT, -5, "SNMP v2c: the community is not usable")                              \
  X(ORV_SNMP_EX_BINDING_LIST, -6, "SNMP v2c: no binding list could be created")                    \
  X(ORV_SNMP_EX_UPTIME_OID, -7, "SNMP v2c: the sysUpTime.0 identifier was refused")                \
  X(ORV_SNMP_EX_UPTIME_BINDING, -8, "SNMP v2c: the sysUpTime.0 binding was refused")               \
  X(ORV_SNMP_EX_TRAPOID_OID, -9, "SNMP v2c: the snmpTrapOID.0 identifier was refused")             \
  X(ORV_SNMP_EX_TRAP_OID, -10, "SNMP v2c: the trap identifier (enterprise and suffix) is not a valid OID") \
  X(ORV_SNMP_EX_TRAPOID_BINDING, -11, "SNMP v2c: the snmpTrapOID.0 binding was refused")           \
  X(ORV_SNMP_EX_TEXT_NAME, -12, "SNMP v2c: the text binding name was refused")                     \
  X(ORV_SNMP_EX_TEXT_BINDING, -13, "SNMP v2c: a text binding was refused")                         \
  X(ORV_SNMP_EX_PDU, -14, "SNMP v2c: the trap PDU could not be created")                           \
  X(ORV_SNMP_EX_SEND, -15, "SNMP v2c: the trap could not be sent")                                 \
  X(ORV_SNMP_EX_NO_MEMORY, -16, "SNMP v2c: out of memory copying the text")

enum { ORVNOTIFY_SNMP_CODES(ORVNOTIFY_ENUM_CODE) ORV_SNMP_CODES_END_ = 0 };

ORVNOTIFY_EXTERN_C_BEGIN

/* Sends an SNMPv1 trap (enterprise 1.3.6.1.4.1.5931.141, generic trap 6) to UDP port 162
 * of address: one binding per line of the texts that follow community, a null pointer
 * ending the list. At most 50 bindings; each text is cut to 2500 characters. */
ORVNOTIFY_API int SendSNMPTrap(const char* address, unsigned long trapType, const char* community, ...);

/* SNMPv2c traps (community-based, RFC 1901) to UDP port 162 of destination, with the
 * bindings sysUpTime.0, snmpTrapOID.0 = the trap OID, and one binding per line of text
 * named by the trap OID. The trap OID is the enterprise (".1.3.6.1.4.1.5931" unless
 * given) joined by "." with the suffix; SendSNMPTrapEx uses the suffix 141.0.number.
 * 0 when sent, the failing step (-1 to -16), or ORV_SNMP_MISSING_ARGUMENT for a null
 * destination, suffix, community or text. */
ORVNOTIFY_API int SendSNMPTrapEx(const char* destination, int number, const char* community, const char* text);
ORVNOTIFY_API int SendSNMPTrapEx2(const char* destination, const char* suffix, const char* community,
                                  const char* text);
ORVNOTIFY_API int SendSNMPTrapExWithEnterprise(const char* destination, const char* enterprise, const char* suffix,
                                               const char* community, const char* text);

/* Does nothing; returns 1. */
ORVNOTIFY_API int QuitSNMPNotify(void);

ORVNOTIFY_EXTERN_C_END

#endif
