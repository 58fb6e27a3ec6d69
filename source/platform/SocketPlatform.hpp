// The socket platform under OrvSocket: POSIX sockets standing in for Winsock. The
// process-wide start-up and clean-up stay (they count, so the pairing can be checked),
// and errno values are reported as the Winsock codes the socket wrapper reasons about.
#pragma once

// Winsock error codes that the socket wrapper and its callers compare against.
enum {
  kWsaEIntr = 10004,
  kWsaEBadF = 10009,
  kWsaEAcces = 10013,
  kWsaEFault = 10014,
  kWsaEInval = 10022,
  kWsaEMFile = 10024,
  kWsaEWouldBlock = 10035,
  kWsaENotSock = 10038,
  kWsaEMsgSize = 10040,
  kWsaEAfNoSupport = 10047,
  kWsaEAddrInUse = 10048,
  kWsaEAddrNotAvail = 10049,
  kWsaENetDown = 10050,
  kWsaENetUnreach = 10051,
  kWsaEConnAborted = 10053,
  kWsaEConnReset = 10054,
  kWsaENoBufs = 10055,
  kWsaEIsConn = 10056,
  kWsaENotConn = 10057,
  kWsaETimedOut = 10060,
  kWsaEConnRefused = 10061,
  kWsaEHostUnreach = 10065,
};

// The Winsock code for an errno value; 0 stays 0, and an errno without a Winsock
// counterpart is returned unchanged. A pending non-blocking connect (EINPROGRESS) reads
// as "would block", as Winsock reports it.
int WinsockCodeFromErrno(int err);

// Start-up and clean-up of the socket library; the socket wrapper calls them when its
// instance counter leaves and returns to 0. Thread-safe.
void SocketPlatformStartup();
void SocketPlatformCleanup();

// How often each has run in this process (for checking their pairing).
long SocketPlatformStartups();
long SocketPlatformCleanups();
