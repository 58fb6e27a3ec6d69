/* A host program that links nothing but the C library and loads one notification
 * library at run time, as a host that binds late does: it counts the shared objects
 * that dlopen maps, times dlopen and the first call, and reports its own peak RSS.
 *
 *   load_host MODE LIBRARY PORT [CYCLES]
 *   MODE: orvnotify-mail, curl-mail   one 1 KiB mail to the SMTP sink on PORT
 *         orvnotify-trap, netsnmp-trap one trap to the UDP sink on PORT
 *         orvnotify-cycles             CYCLES times: dlopen, one mail, dlclose
 *
 * Prints one line: objects=N dlopen_us=T first_call_us=T peak_rss_kib=K rc=R */
#define _GNU_SOURCE
#include <curl/curl.h>
#include <dlfcn.h>
#include <link.h>
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Picks one sender by MODE, loads LIBRARY, lets the sender transmit one message and prints what
   that cost. The headers of libcurl and net-snmp serve only for types and constants; every library
   function is fetched through Symbol, so nothing is mapped before main's dlopen and the counts and
   times stay meaningful. Each sender returns 0 for success, and main ORs these results together.
   The exit status is 0 when all went well, 1 when a send failed and 2 for bad arguments, a failed
   dlopen or a missing symbol. */
static char g_text[1025];

/* The monotonic clock is not set back or forward with the time of day, so differences between two
   readings hold. */
static double NowUs(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

/* Returning 0 keeps dl_iterate_phdr going; any other value would end the walk early. */
static int CountObject(struct dl_phdr_info* info, size_t size, void* count) {
  (void)info;
  (void)size;
  ++*(int*)count;
  return 0;
}

/* Counts everything mapped in the process, the program itself included, so only the difference
   between two calls says what a dlopen added. A dependency that was already mapped, such as the C
   library, drops out. */
static int Objects(void) {
  int count = 0;
  dl_iterate_phdr(CountObject, &count);
  return count;
}

/* Ends the process on a missing symbol, so the senders can call what they get without a check. */
static void* Symbol(void* library, const char* name) {
  void* p = dlsym(library, name);
  if (p == NULL) {
    fprintf(stderr, "load_host: no symbol %s\n", name);
    exit(2);
  }
  return p;
}

/* These types must match the library's exported functions exactly: the compiler cannot check a
   pointer that comes from dlsym. */
typedef int (*SendEMailFn)(const char*, unsigned short, const char*, const char*, const char*, const char*,
                           const char*, const char*, char*, unsigned);
typedef int (*SendSNMPTrapFn)(const char*, unsigned long, const char*, ...);

static int OrvMail(void* library, unsigned short port) {
  SendEMailFn send = (SendEMailFn)Symbol(library, "SendEMail");
  return send("127.0.0.1", port, "load", "host@orv.test", "sink@orv.test", g_text, NULL, "us-ascii", NULL, 0);
}

static int OrvTrap(void* library, unsigned short port) {
  (void)port; /* ORVNOTIFY_SNMP_TRAP_PORT is set by the driver */
  SendSNMPTrapFn send = (SendSNMPTrapFn)Symbol(library, "SendSNMPTrap");
  /* Variable arguments are not converted to a parameter type, so NULL is cast to be passed as a
     full pointer. */
  return send("127.0.0.1", 1, "public", "load host trap", (const char*)NULL);
}

/* libcurl: the same 1 KiB mail, prebuilt in memory. */
static const char* g_message;
/* Read position in g_message, moved on by ReadMessage and set back to 0 before each transfer. */
static size_t g_at;

/* libcurl calls this until it returns 0, which marks the end of the mail. The 1087 bytes built in
   CurlMail leave a 512-byte buffer as 512, 512, 63 and then 0. */
static size_t ReadMessage(char* buffer, size_t size, size_t count, void* context) {
  (void)context;
  size_t left = strlen(g_message) - g_at;
  size_t n = size * count < left ? size * count : left;
  memcpy(buffer, g_message + g_at, n);
  g_at += n;
  return n;
}

static int CurlMail(void* library, unsigned short port) {
  CURL* (*init)(void) = (CURL * (*)(void)) Symbol(library, "curl_easy_init");
  /* Declared variadic like the real function, since a variadic call may pass its arguments
     differently from an ordinary one. */
  CURLcode (*setopt)(CURL*, CURLoption, ...) = (CURLcode(*)(CURL*, CURLoption, ...))Symbol(library, "curl_easy_setopt");
  CURLcode (*perform)(CURL*) = (CURLcode(*)(CURL*))Symbol(library, "curl_easy_perform");
  void (*cleanup)(CURL*) = (void (*)(CURL*))Symbol(library, "curl_easy_cleanup");
  struct curl_slist* (*append)(struct curl_slist*, const char*) =
      (struct curl_slist * (*)(struct curl_slist*, const char*)) Symbol(library, "curl_slist_append");
  void (*freeAll)(struct curl_slist*) = (void (*)(struct curl_slist*))Symbol(library, "curl_slist_free_all");
  static char message[2048];
  snprintf(message, sizeof message, "From: <host@orv.test>\r\nTo: <sink@orv.test>\r\nSubject: load\r\n\r\n%s\r\n", g_text);
  g_message = message;
  g_at = 0;
  char url[64];
  snprintf(url, sizeof url, "smtp://127.0.0.1:%u", port);
  CURL* curl = init();
  struct curl_slist* rcpt = append(NULL, "<sink@orv.test>");
  setopt(curl, CURLOPT_URL, url);
  setopt(curl, CURLOPT_MAIL_FROM, "<host@orv.test>");
  /* libcurl keeps the pointer to this list rather than a copy, so it is freed only after perform. */
  setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
  setopt(curl, CURLOPT_READFUNCTION, ReadMessage);
  /* Upload makes libcurl send a mail with the data from ReadMessage. Numeric options are read as
     long, hence the L suffixes. */
  setopt(curl, CURLOPT_UPLOAD, 1L);
  setopt(curl, CURLOPT_TIMEOUT, 15L);
  CURLcode rc = perform(curl);
  freeAll(rcpt);
  cleanup(curl);
  return (int)rc;
}

/* net-snmp: one v1 trap through a session opened for it. */
static int NetSnmpTrap(void* library, unsigned short port) {
  int (*setBoolean)(int, int, int) = (int (*)(int, int, int))Symbol(library, "netsnmp_ds_set_boolean");
  void (*initSnmp)(const char*) = (void (*)(const char*))Symbol(library, "init_snmp");
  void (*sessInit)(netsnmp_session*) = (void (*)(netsnmp_session*))Symbol(library, "snmp_sess_init");
  netsnmp_session* (*open)(netsnmp_session*) = (netsnmp_session * (*)(netsnmp_session*)) Symbol(library, "snmp_open");
  netsnmp_pdu* (*create)(int) = (netsnmp_pdu * (*)(int)) Symbol(library, "snmp_pdu_create");
  netsnmp_variable_list* (*add)(netsnmp_pdu*, const oid*, size_t, u_char, const void*, size_t) =
      (netsnmp_variable_list * (*)(netsnmp_pdu*, const oid*, size_t, u_char, const void*, size_t))
          Symbol(library, "snmp_pdu_add_variable");
  int (*send)(netsnmp_session*, netsnmp_pdu*) = (int (*)(netsnmp_session*, netsnmp_pdu*))Symbol(library, "snmp_send");
  int (*close)(netsnmp_session*) = (int (*)(netsnmp_session*))Symbol(library, "snmp_close");
  static const oid kEnterprise[] = {1, 3, 6, 1, 4, 1, 5931, 141};
  /* Has to come before initSnmp, which would otherwise read the configuration files. */
  setBoolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
  initSnmp("load-host");
  char peer[64];
  snprintf(peer, sizeof peer, "udp:127.0.0.1:%u", port);
  netsnmp_session settings;
  /* Fills in the defaults first; the fields set below would be overwritten if it ran later. */
  sessInit(&settings);
  settings.peername = peer;
  settings.version = SNMP_VERSION_1;
  settings.community = (u_char*)"public";
  settings.community_len = 6;
  netsnmp_session* session = open(&settings);
  if (session == NULL) return 1;
  netsnmp_pdu* pdu = create(SNMP_MSG_TRAP);
  /* The PDU owns this array and net-snmp frees it along with the PDU, so it must come from malloc
     and cannot be kEnterprise itself. */
  pdu->enterprise = (oid*)malloc(sizeof kEnterprise);
  memcpy(pdu->enterprise, kEnterprise, sizeof kEnterprise);
  pdu->enterprise_length = sizeof kEnterprise / sizeof kEnterprise[0];
  pdu->trap_type = SNMP_TRAP_ENTERPRISESPECIFIC;
  pdu->specific_type = 1;
  /* The OID length is counted in elements, here 8, and the text length in bytes, 14 without the
     NUL. */
  add(pdu, kEnterprise, sizeof kEnterprise / sizeof kEnterprise[0], ASN_OCTET_STR, "load host trap", 14);
  int sent = send(session, pdu);
  close(session);
  /* snmp_send returns 0 on failure, so the result is inverted to match the other senders. */
  return sent == 0;
}

/* VmHWM, the peak of this program's own address space: ru_maxrss would also count the
 * process before its execve, that is the parent that spawned it. */
static long PeakRssKiB(void) {
  /* Stays -1 if no VmHWM line turns up. */
  long kib = -1;
  char line[256];
  FILE* status = fopen("/proc/self/status", "r");
  if (status == NULL) return -1;
  while (fgets(line, sizeof line, status) != NULL)
    if (sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  fclose(status);
  return kib;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: load_host MODE LIBRARY PORT [CYCLES]\n");
    return 2;
  }
  const char* mode = argv[1];
  const char* path = argv[2];
  unsigned short port = (unsigned short)atoi(argv[3]);
  memset(g_text, 'x', sizeof g_text - 1);
  /* Breaks the text into lines of 72 characters: CRLF goes to 72, 146 and so on up to 960. The
     bound keeps each pair whole and leaves the final NUL alone. */
  for (size_t i = 72; i + 1 < sizeof g_text - 1; i += 74) g_text[i] = '\r', g_text[i + 1] = '\n';
  int (*call)(void*, unsigned short) = NULL;
  if (strcmp(mode, "orvnotify-mail") == 0 || strcmp(mode, "orvnotify-cycles") == 0) call = OrvMail;
  else if (strcmp(mode, "orvnotify-trap") == 0) call = OrvTrap;
  else if (strcmp(mode, "curl-mail") == 0) call = CurlMail;
  else if (strcmp(mode, "netsnmp-trap") == 0) call = NetSnmpTrap;
  else return 2;
  /* A count is taken only in the cycles mode; the other modes run once. */
  const int cycles = strcmp(mode, "orvnotify-cycles") == 0 && argc > 4 ? atoi(argv[4]) : 1;
  int rc = 0, objects = 0;
  double dlopenUs = 0, firstCallUs = 0;
  for (int i = 0; i < cycles; ++i) {
    const int before = Objects();
    double t0 = NowUs();
    /* RTLD_NOW resolves all the library's functions here, so that work counts as dlopen time and
       not as part of the first call. */
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    double t1 = NowUs();
    if (library == NULL) {
      fprintf(stderr, "load_host: %s\n", dlerror());
      return 2;
    }
    objects = Objects() - before;
    rc |= call(library, port);
    double t2 = NowUs();
    /* Only the first cycle's times are kept, and they include the sender's dlsym lookups in the
       first call. */
    if (i == 0) dlopenUs = t1 - t0, firstCallUs = t2 - t1;
    if (cycles > 1) dlclose(library);
  }
  /* OneLoad in load_bench.cpp scans this line with a fixed format, so field names and order must
     change in both places. */
  printf("objects=%d dlopen_us=%.0f first_call_us=%.0f peak_rss_kib=%ld rc=%d\n", objects, dlopenUs, firstCallUs,
         PeakRssKiB(), rc);
  return rc == 0 ? 0 : 1;
}
