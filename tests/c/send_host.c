/* A small C host of the destination exports: ORVNotifySendURL to a UDP receiver of its own
 * on loopback (an snmp:// trap carrying the title and the body), ORVNotifySendJSON with a
 * key that fills in the URL and one that contradicts it, and the refusals with their
 * meanings. Exits 0 when all hold, else the number of the first check that failed. */
#define _GNU_SOURCE /* memmem */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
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
  close(fd);
  return 0;
}
