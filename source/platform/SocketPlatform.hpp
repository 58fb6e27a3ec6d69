// The socket platform under OrvSocket: POSIX sockets standing in for Winsock. The
// process-wide start-up and clean-up stay (they count, so the pairing can be checked).
// System errors stay errno values; what callers see are the library's own socket codes
// (ORV_SOCK_*, through OrvSocket::PublicCode).
#pragma once

// Start-up and clean-up of the socket library; the socket wrapper calls them when its
// instance counter leaves and returns to 0. Thread-safe.
void SocketPlatformStartup();
void SocketPlatformCleanup();

// How often each has run in this process (for checking their pairing).
long SocketPlatformStartups();
long SocketPlatformCleanups();
