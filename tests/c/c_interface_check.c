/* The public C header compiles as C99 and its exports link and answer. */
#include <orvnotify/orvnotify.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Calls the exports from plain C and compares each result with the header's constants, stopping at
   the first mismatch. The process exit code names the failed check: main returns 1 to 17 itself
   and passes on 20 to 29 from CheckOutbox. Most calls carry one deliberate mistake, so the
   expected answer is a specific refusal. CheckOutbox submits one valid item, and the later steps
   depend on it; this callback counts it through the context pointer, and only with a positive id
   and the state "queued". */
static int CountItem(void* context, const ORV_OutboxItem* item) {
  if (item->id > 0 && strcmp(item->state, "queued") == 0) ++*(int*)context;
  return 0;
}

/* The outbox exports on a store of their own in the build tree. */
static int CheckOutbox(void) {
  char store[4096], error[128] = "";
  long long id = 0;
  int count = 0, handled = -1;
  const char* dir = getenv("ORV_BINARY_DIR");
  /* Without ORV_BINARY_DIR the store lands in the current directory. */
  snprintf(store, sizeof store, "%s/c_interface_outbox.db", dir != NULL ? dir : ".");
  /* A store left by an earlier run would add items and break the count of exactly 1 below. */
  remove(store);
  if (ORVOutboxSubmit(store, "web", "{\"method\":\"GET\"}", &id, error, sizeof error) != ORV_OUTBOX_BAD_PAYLOAD)
    return 20;
  if (strstr(error, "url is missing") == NULL) return 21;
  if (ORVOutboxSubmit(store, "fax", "{}", &id, NULL, 0) != ORV_OUTBOX_BAD_CHANNEL) return 22;
  if (ORVOutboxSubmit(store, "web", "{\"url\":\"http://127.0.0.1:9/\",\"ttl\":0}", &id, NULL, 0) !=
      ORV_OK || id <= 0)
    return 23;
  /* A count of 1 also shows that the two refused submits above queued nothing. */
  if (ORVOutboxList(store, NULL, CountItem, &count) != ORV_OK || count != 1) return 24;
  if (ORVOutboxList(store, "lost", CountItem, &count) != ORV_OUTBOX_BAD_ARGUMENT) return 25;
  if (ORVOutboxRunOnce(store, 0, NULL, NULL, &handled) != ORV_OUTBOX_BAD_ARGUMENT) return 26;
  if (ORVOutboxPurge(store, "queued", 0, NULL) != ORV_OUTBOX_BAD_ARGUMENT) return 27;
  /* The store holds a single item, so the id after it belongs to none. */
  if (ORVOutboxRetry(store, id + 1) != ORV_OUTBOX_NOT_FOUND) return 28;
  if (strcmp(ORVNotifyResultText(ORV_OUTBOX_STORE_BUSY), "the outbox database stayed locked by another process") != 0)
    return 29;
  /* A failed check returns before this and leaves the file; the next run removes it at its start. */
  remove(store);
  return 0;
}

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
  /* The account, password and destination are all filled in, which leaves the service number 3 as
     the reason to refuse. */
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
    /* Compiled callers carry these constants as plain numbers, so a renumbering would break them
       without any compile error. */
    if (ORV_SNMP_AUTH_SHA512 != 5 || ORV_SNMP_PRIV_AES256 != 4) return 15;
  }
  {
    int rc = CheckOutbox();
    if (rc != 0) return rc;
  }
  {
    ORV_MailStruct mail;
    memset(&mail, 0, sizeof mail);
    /* 7 is none of the security modes pinned below. */
    if (SendEMailSecure("127.0.0.1", 25, (ORV_MailSecurity)7, NULL, NULL, AUTH_NONE, mail, NULL, NULL, 0) !=
        ORV_MAIL_BAD_ARGUMENT)
      return 16;
    if (ORV_MAIL_STARTTLS != 1 || ORV_MAIL_TLS != 2 || ORV_MAIL_NO_STARTTLS != -4000050 ||
        ORV_MAIL_TLS_FAILED != -4000051)
      return 17;
  }
  puts("C interface ok");
  return 0;
}
