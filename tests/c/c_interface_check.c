/* The public C header compiles as C99 and its exports link and answer. */
#include <orvnotify/orvnotify.h>
#include <stdio.h>
#include <string.h>

int main(void) {
  unsigned short major = 0, minor = 0;
  GetORVNotifyVersion(&major, &minor);
  if (major != ORVNOTIFY_VERSION_MAJOR || minor != ORVNOTIFY_VERSION_MINOR) return 1;
  if (strcmp(GetORVNotifyFullVersion(), ORVNOTIFY_VERSION_FULL) != 0) return 2;
  if (ORVNotifyResultText(0) == NULL) return 3;
  if (SetDebugOption(NULL, 0) < 0) return 4;
  if (QuitSNMPNotify() != 1) return 5;
  if (SendSNMPTrap("127.0.0.1", 1UL, "public", (const char*)NULL) != ORV_SNMP_MISSING_ARGUMENT) return 6;
  if (SendSNMPTrapEx(NULL, 1, "public", "text") != ORV_SNMP_MISSING_ARGUMENT) return 7;
  if (SendInstantMessage(IM_ICQ, "", "pw", "bob", "hi", PROXY_NONE, NULL, 0, NULL, NULL, MUL_US_ASCII, 0, 5) !=
      ORV_IM_BAD_ACCOUNT)
    return 8;
  if (SendInstantMessageEx(IM_AIM, "alice", "pw", NULL, "hi", PROXY_NONE, NULL, 0, NULL, NULL, MUL_US_ASCII, 0, 5,
                           "127.0.0.1", 1) != ORV_IM_BAD_DESTINATION)
    return 9;
  if (SendMSNInstantMessage("alice", "pw", "bob", "hi", 0, 0, PROXY_NONE, NULL, 0, NULL, NULL, 0, 0, 5) == 0)
    return 10;
  if (SendInstantMessage(3, "alice", "pw", "bob", "hi", PROXY_NONE, NULL, 0, NULL, NULL, MUL_US_ASCII, 0, 5) !=
      ORV_IM_NOT_SUPPORTED)
    return 11;
  {
    /* Privacy without authentication is refused before anything is sent. */
    ORV_SnmpUser user = {"u", ORV_SNMP_AUTH_NONE, NULL, ORV_SNMP_PRIV_AES128, "privpassword"};
    if (SendSNMPTrapV3("127.0.0.1", &user, NULL, "141.0.1", "text") != ORV_SNMP_UNSUPPORTED_SECURITY) return 12;
    if (SendSNMPInformV3("127.0.0.1", &user, NULL, "141.0.1", "text", 1, 100) != ORV_SNMP_UNSUPPORTED_SECURITY)
      return 13;
    if (SendSNMPInform(NULL, "public", NULL, "141.0.1", "text", 1, 100) != ORV_SNMP_MISSING_ARGUMENT) return 14;
    if (ORV_SNMP_AUTH_SHA512 != 5 || ORV_SNMP_PRIV_AES256 != 4) return 15;
  }
  puts("C interface ok");
  return 0;
}
