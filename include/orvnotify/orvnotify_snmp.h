/* ORVNotify C interface: SNMP v1 and v2c traps, SNMPv3 traps, v2c and v3 informs.
 * Includable from C. */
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
  X(ORV_SNMP_EX_NO_MEMORY, -16, "SNMP v2c: out of memory copying the text")                      \
  X(ORV_SNMP_TIMEOUT, -5000031, "the call's time-out ran out before the receiver acknowledged")    \
  X(ORV_SNMP_NOT_ACKNOWLEDGED, -5000060, "the inform was not acknowledged within its retries")     \
  X(ORV_SNMP_AUTH_FAILED, -5000061, "the receiver refused the SNMPv3 user, its keys or its digest") \
  X(ORV_SNMP_DISCOVERY_FAILED, -5000062, "the receiver's SNMPv3 engine ID and time could not be discovered") \
  X(ORV_SNMP_UNSUPPORTED_SECURITY, -5000063,                                                        \
    "unsupported SNMPv3 security parameters (protocol, level or passphrase under 8 characters)") \
  X(ORV_SNMP_TEXT_TOO_LONG, -5000064,                                                               \
    "the trap text is over what one trap carries (50 lines of 2500 characters, 8192 bytes in all)") \
  X(ORV_SNMP_PASSPHRASE_TOO_LONG, -5000065, "an SNMPv3 passphrase is over 256 characters")          \
  X(ORV_SNMP_USER_NAME_TOO_LONG, -5000066, "the SNMPv3 user name is over 32 octets (RFC 3414)")     \
  X(ORV_SNMP_BAD_ENGINE_ID, -5000067, "the SNMPv3 engine ID is not 5 to 32 bytes of hex (RFC 3411)") \
  X(ORV_SNMP_ZERO_ENGINE_ID, -5000068, "the SNMPv3 engine ID is all zeros, which RFC 3411 does not allow") \
  X(ORV_SNMP_BAD_OID, -5000069, "the trap identifier (enterprise and suffix) is not a valid OID") \
  X(ORV_SNMP_BAD_VAR_OID, -5000070, "the name of a binding is not an OBJECT IDENTIFIER (dotted numbers)")    \
  X(ORV_SNMP_BAD_VAR_TYPE, -5000071, "a binding's type is not one of snmptrap's letters i u c s x d n o t a b") \
  X(ORV_SNMP_BAD_VAR_VALUE, -5000072, "a binding's value does not fit its type")                         \
  X(ORV_SNMP_BAD_NOTIFICATION, -5000073,                                                            \
    "invalid notification: version, trap OID, enterprise, generic trap or a missing community or user") \
  X(ORV_SNMP_TOO_BIG, -5000074, "the bindings do not fit into one SNMP message")

enum { ORVNOTIFY_SNMP_CODES(ORVNOTIFY_ENUM_CODE) ORV_SNMP_CODES_END_ = 0 };

ORVNOTIFY_EXTERN_C_BEGIN

/* Sends an SNMPv1 trap (enterprise 1.3.6.1.4.1.5931.141, generic trap 6) to UDP port 162
 * of address: one binding per line of the texts that follow community, a null pointer
 * ending the list. At most 50 bindings, each text at most 2500 characters, the message
 * at most 8192 bytes: a text over that is refused (ORV_SNMP_TEXT_TOO_LONG), never cut. */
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

/* SNMPv3 User-based Security Model (RFC 3414, RFC 7860, RFC 3826). */
typedef enum ORV_SnmpAuth {
  ORV_SNMP_AUTH_NONE = 0,
  ORV_SNMP_AUTH_MD5 = 1,    /* HMAC-MD5-96 */
  ORV_SNMP_AUTH_SHA = 2,    /* HMAC-SHA-96 */
  ORV_SNMP_AUTH_SHA256 = 3, /* HMAC-SHA-256 truncated to 192 bits */
  ORV_SNMP_AUTH_SHA384 = 4, /* HMAC-SHA-384 truncated to 256 bits */
  ORV_SNMP_AUTH_SHA512 = 5  /* HMAC-SHA-512 truncated to 384 bits */
} ORV_SnmpAuth;
typedef enum ORV_SnmpPriv {
  ORV_SNMP_PRIV_NONE = 0,
  ORV_SNMP_PRIV_DES = 1,    /* DES-CBC, for old receivers */
  ORV_SNMP_PRIV_AES128 = 2, /* AES-128 CFB */
  ORV_SNMP_PRIV_AES192 = 3, /* AES-192 CFB, key extended from the localized key */
  ORV_SNMP_PRIV_AES256 = 4  /* AES-256 CFB, key extended from the localized key */
} ORV_SnmpPriv;
/* A user: no authentication is noAuthNoPriv; authentication without privacy is
 * authNoPriv; both are authPriv. Privacy needs authentication, and every passphrase
 * has at least 8 characters (ORV_SNMP_UNSUPPORTED_SECURITY otherwise). */
typedef struct ORV_SnmpUser {
  const char* name;
  ORV_SnmpAuth auth;
  const char* authPassword;
  ORV_SnmpPriv priv;
  const char* privPassword;
} ORV_SnmpUser;

/* destination: a host, "host:port", an IPv6 address, or "[v6]:port"; without a port,
 * ORVNOTIFY_SNMP_TRAP_PORT or 162. A null enterprise is ".1.3.6.1.4.1.5931". The
 * bindings are those of the v2c traps: sysUpTime.0, snmpTrapOID.0 = enterprise.suffix,
 * one binding per line of text. */

/* An SNMPv3 trap. This library is the authoritative engine: its engine ID comes from
 * ORVNOTIFY_SNMP_ENGINE_ID (hex) or is made once and kept in the registry, as are its
 * boots. */
ORVNOTIFY_API int SendSNMPTrapV3(const char* destination, const ORV_SnmpUser* user, const char* enterprise,
                                 const char* suffix, const char* text);
/* Informs (RFC 3416 InformRequest): 0 only when the receiver acknowledged with a
 * Response. Each of retries + 1 attempts waits timeoutMs for it, every attempt with the
 * same request id; ORV_SNMP_NOT_ACKNOWLEDGED when none came. For v3 the receiver is
 * authoritative: its engine ID and time are discovered (RFC 3414 section 4) and cached
 * per destination. */
ORVNOTIFY_API int SendSNMPInform(const char* destination, const char* community, const char* enterprise,
                                 const char* suffix, const char* text, int retries, int timeoutMs);
ORVNOTIFY_API int SendSNMPInformV3(const char* destination, const ORV_SnmpUser* user, const char* enterprise,
                                   const char* suffix, const char* text, int retries, int timeoutMs);

/* A binding as snmptrap takes it: OID TYPE VALUE. Types: i INTEGER, u Gauge32
 * (Unsigned32), c Counter32, t TimeTicks, a IpAddress (dotted IPv4), o OBJECT IDENTIFIER,
 * s OCTET STRING (the text), x OCTET STRING from hex ("0a1b", "0A 1B"), d OCTET STRING
 * from decimal bytes ("10 27"), b BITS (bit numbers "0 3 9"), n NULL (value ignored). */
typedef struct ORV_SnmpVarBind {
  const char* oid;
  char type;
  const char* value;
} ORV_SnmpVarBind;

/* One notification with typed bindings. v1 (RFC 1157): enterprise (null:
 * ".1.3.6.1.4.1.5931.141"), generic trap 0..6 and the specific trap number, then the
 * bindings. v2c and v3 (RFC 3416): sysUpTime.0, snmpTrapOID.0 = trapOid, then the
 * bindings; with inform set an InformRequest, acknowledged within retries and timeoutMs
 * as SendSNMPInform. community for v1 and v2c, user for v3. */
typedef struct ORV_SnmpNotification {
  const char* destination;
  int version; /* 1, 2 (v2c) or 3 */
  int inform;
  const char* community;
  const ORV_SnmpUser* user;
  const char* trapOid;
  const char* enterprise;
  int genericTrap;
  unsigned long specificTrap;
  const ORV_SnmpVarBind* vars;
  unsigned varCount;
  int retries;
  int timeoutMs;
} ORV_SnmpNotification;

/* ORV_OK for a binding that is well formed, else ORV_SNMP_BAD_VAR_OID, _TYPE or _VALUE. */
ORVNOTIFY_API int CheckSNMPVarBind(const ORV_SnmpVarBind* var);
/* Sends n; the bindings are checked first, nothing is sent when one is refused. */
ORVNOTIFY_API int SendSNMPNotification(const ORV_SnmpNotification* n);

/* The event of ORVNOTIFY-MIB (share/snmp/mibs/ORVNOTIFY-MIB.txt), under the enterprise
 * number the library was built with (ORVNotifyEnterpriseNumber): the notification
 * orvNotifyEvent (enterprises.PEN.0.1; in v1 enterprise enterprises.PEN, generic trap 6,
 * specific trap 1) with orvNotifyTitle.0, orvNotifyBody.0, orvNotifySeverity.0,
 * orvNotifySource.0 and orvNotifyEventId.0, then any bindings of n. Severity: the syslog
 * levels 0 (emergency) to 7 (debug); the MIB's enumeration is the level plus one. */
typedef struct ORV_SnmpTypedEvent {
  const char* title;
  const char* body;
  int severity;
  const char* source;
  unsigned long eventId;
} ORV_SnmpTypedEvent;
/* n's trapOid, enterprise, genericTrap and specificTrap are not used. */
ORVNOTIFY_API int SendSNMPTypedEvent(const ORV_SnmpNotification* n, const ORV_SnmpTypedEvent* event);
/* The IANA private enterprise number of the MIB and the syslog SD-ID (a build setting). */
ORVNOTIFY_API unsigned long ORVNotifyEnterpriseNumber(void);

/* Whole-call time-outs: each is the call of the name without "Within" with timeoutMs, the
 * budget of the whole call (0 or less: none beyond each wait's own). Every wait counts
 * against it: each inform attempt (attemptMs, retries as before), the SNMPv3 engine
 * discovery and its rounds. A call whose budget runs out before its last attempt went
 * out returns ORV_SNMP_TIMEOUT; an inform whose every attempt went unanswered still
 * returns ORV_SNMP_NOT_ACKNOWLEDGED. The notification calls cover v1, v2c and v3 traps
 * and informs. */
ORVNOTIFY_API int SendSNMPNotificationWithin(const ORV_SnmpNotification* n, int timeoutMs);
ORVNOTIFY_API int SendSNMPTypedEventWithin(const ORV_SnmpNotification* n, const ORV_SnmpTypedEvent* event,
                                           int timeoutMs);
ORVNOTIFY_API int SendSNMPInformWithin(const char* destination, const char* community, const char* enterprise,
                                       const char* suffix, const char* text, int retries, int attemptMs,
                                       int timeoutMs);
ORVNOTIFY_API int SendSNMPInformV3Within(const char* destination, const ORV_SnmpUser* user, const char* enterprise,
                                         const char* suffix, const char* text, int retries, int attemptMs,
                                         int timeoutMs);

/* Does nothing; returns 1. */
ORVNOTIFY_API int QuitSNMPNotify(void);

ORVNOTIFY_EXTERN_C_END

#endif
