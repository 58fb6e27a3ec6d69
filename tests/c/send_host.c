/* A small C host of the destination exports: ORVNotifySendURL to a UDP receiver of its own
 * on loopback (an snmp:// trap carrying the title and the body), ORVNotifySendJSON with a
 * key that fills in the URL and one that contradicts it, and the refusals with their
 * meanings; then the whole-call time-outs of the calls whose peer may stay silent (an
 * inform nobody acknowledges, a syslog server that never starts TLS, a pop-up whose
 * name query goes unanswered). Exits 0 when all hold, else the number of the first
 * check that failed. */
#define _GNU_SOURCE /* memmem */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <orvnotify/orvnotify.h>

/* Waits up to 5 s for one datagram holding both texts. */
static int Received(int fd, const char* a, const char* b) {
  struct pollfd p;
  char buffer[4096];
  ssize_t n;
  p.fd = fd;
  p.events = POLLIN;
  if (poll(&p, 1, 5000) != 1) return 0;
  n = recv(fd, buffer, sizeof buffer - 1, 0);
  if (n <= 0) return 0;
  return memmem(buffer, (size_t)n, a, strlen(a)) != NULL && memmem(buffer, (size_t)n, b, strlen(b)) != NULL;
}

static long long NowMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

/* The call gave code and ended within 500 ms (and a loaded machine's slack), not before. */
static int EndedInTime(long long start, int rc, int code) {
  long long elapsed = NowMs() - start;
  return rc == code && elapsed >= 450 && elapsed < 3000;
}

/* A TCP port on loopback that takes connections (the backlog does) and never speaks. */
static int SilentListener(unsigned short* port) {
  struct sockaddr_in address;
  socklen_t length = sizeof address;
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || bind(fd, (struct sockaddr*)&address, sizeof address) != 0 || listen(fd, 4) != 0 ||
      getsockname(fd, (struct sockaddr*)&address, &length) != 0)
    return -1;
  *port = ntohs(address.sin_port);
  return fd;
}

static int CheckTimeouts(unsigned short silentUdpPort) {
  char to[64];
  long long start;
  int rc, listener, names;
  unsigned short port = 0;
  void* handle = NULL;
  ORVEventLogOptions tls;
  ORV_SnmpNotification n;
  struct sockaddr_in address;
  const int on = 1;

  snprintf(to, sizeof to, "127.0.0.1:%u", (unsigned)silentUdpPort);
  start = NowMs();
  rc = SendSNMPInformWithin(to, "public", NULL, "141.0.1", "x", 5, 5000, 500);
  if (!EndedInTime(start, rc, ORV_SNMP_TIMEOUT)) return 40;
  memset(&n, 0, sizeof n);
  n.destination = to;
  n.version = 2;
  n.inform = 1;
  n.community = "public";
  n.trapOid = "1.3.6.1.4.1.32473.0.1";
  n.retries = 5;
  n.timeoutMs = 5000;
  start = NowMs();
  rc = SendSNMPNotificationWithin(&n, 500);
  if (!EndedInTime(start, rc, ORV_SNMP_TIMEOUT)) return 41;

  listener = SilentListener(&port);
  if (listener < 0) return 42;
  snprintf(to, sizeof to, "127.0.0.1:%u", (unsigned)port);
  InitEventLogOptions(&tls);
  tls.transport = ORV_SYSLOG_TLS;
  tls.timeoutMs = 10000;
  start = NowMs();
  rc = OpenEventSourceWithin(to, "silent", &tls, 500, &handle);
  if (!EndedInTime(start, rc, ORV_EVENT_TIMEOUT) || handle != NULL) return 43;
  close(listener);

  /* The pop-up's name service on UDP 137 of 127.0.0.9, beside any on the machine (needs root). */
  names = socket(AF_INET, SOCK_DGRAM, 0);
  memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_port = htons(137);
  inet_pton(AF_INET, "127.0.0.9", &address.sin_addr);
  if (names >= 0 && setsockopt(names, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
      bind(names, (struct sockaddr*)&address, sizeof address) == 0) {
    start = NowMs();
    rc = SendWMSMessageWithin("127.0.0.9", "monitor", "x", 1, 500);
    if (!EndedInTime(start, rc, ORV_WMS_TIMEOUT)) return 44;
  }
  if (names >= 0) close(names);
  return 0;
}

int main(void) {
  struct sockaddr_in address;
  socklen_t length = sizeof address;
  char url[128], json[512];
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || bind(fd, (struct sockaddr*)&address, sizeof address) != 0) return 1;
  if (getsockname(fd, (struct sockaddr*)&address, &length) != 0) return 2;
  snprintf(url, sizeof url, "snmp://public@127.0.0.1:%u/?version=2c", (unsigned)ntohs(address.sin_port));

  if (ORVNotifySendURL(url, "disk full", "on /var") != 0) return 10;
  if (!Received(fd, "disk full", "on /var")) return 11;
  snprintf(json, sizeof json,
           "{\"dest\": \"snmp://127.0.0.1:%u/\", \"title\": \"json title\", \"body\": \"json body\", "
           "\"version\": \"2c\", \"suffix\": \"141.0.7\"}",
           (unsigned)ntohs(address.sin_port));
  if (ORVNotifySendJSON(json) != 0) return 12;
  if (!Received(fd, "json title", "json body")) return 13;

  /* A key that contradicts the URL, a malformed URL, an unknown scheme, a missing field. */
  snprintf(json, sizeof json, "{\"dest\": \"%s\", \"body\": \"x\", \"version\": \"1\"}", url);
  if (ORVNotifySendJSON(json) != ORV_DEST_CONFLICT) return 20;
  if (ORVNotifySendURL("smtp://h:99999/", "t", "b") != ORV_DEST_BAD_URL) return 21;
  if (ORVNotifySendURL("fax://h/", "t", "b") != ORV_DEST_UNKNOWN_SCHEME) return 22;
  if (ORVNotifySendURL("smtp://127.0.0.1/?from=a@x.test", "t", "b") != ORV_DEST_MISSING_FIELD) return 23;
  if (ORVNotifySendURL(NULL, "t", "b") != ORV_DEST_BAD_ARGUMENT) return 24;
  if (ORVNotifySendJSON("{\"dest\": ") != ORV_DEST_BAD_JSON) return 25;
  if (ORVNotifySendJSON("[1]") != ORV_DEST_BAD_JSON) return 26;
  if (strcmp(ORVNotifyResultText(ORV_DEST_CONFLICT), "a key of the request contradicts its destination URL") != 0)
    return 27;
  if (strcmp(ORVNotifyResultText(ORV_DEST_UNKNOWN_NAME), "no destination of this name in the config file") != 0)
    return 28;
  /* A name with no config file to hold it. */
  if (ORVNotifySendURL("ops-mail", "t", "b") != ORV_DEST_UNKNOWN_NAME) return 29;
  {
    int rc = CheckTimeouts(ntohs(address.sin_port));
    if (rc != 0) return rc;
  }
  close(fd);
  return 0;
}
