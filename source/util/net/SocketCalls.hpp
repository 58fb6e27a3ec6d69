// The system calls under OrvSocket, each retried after a signal, and the clock its
// time-outs are counted on. For the files of OrvSocket only.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "source/platform/AddrInfoList.hpp"
#include "source/util/net/Deadline.hpp"

struct sockaddr;

namespace socketcalls {

// Milliseconds on the monotonic clock.
int64_t NowMs();

enum ZeroWait { kZeroIsForever, kZeroIsPoll };

// Waits for one event on fd within waitMs; a zero wait is unbounded or a bare poll as the
// caller says, and a negative wait has already expired. Returns poll's result (0 on
// time-out), retrying after signals.
int WaitFor(int fd, short events, int waitMs, short* revents, ZeroWait zero = kZeroIsForever);

// Remaining budget of a time-out started at startMs; negative once spent.
int Remaining(int timeoutMs, int64_t startMs);

ssize_t RecvRetry(int fd, char* buffer, size_t length, int flags);
// Never raises SIGPIPE (MSG_NOSIGNAL).
ssize_t SendRetry(int fd, const char* buffer, size_t length, int flags);

// The numeric address of an IPv4 or IPv6 socket address; "" for any other family.
std::string AddressText(const sockaddr* sa);

// net::Resolve for a stream connect within deadline; a null or empty host means the local
// host name, and then no service is asked for.
int Resolve(const char* host, const char* service, const Deadline& deadline, AddrInfoList* out);

}  // namespace socketcalls
