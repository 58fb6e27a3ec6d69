// The journal's native protocol (systemd's "Native Journal Protocol"): one entry per
// datagram on the journal's Unix socket, each field "NAME=value\n", or, for a value
// that holds a newline (or any byte a line cannot carry), the binary-safe form
//   NAME \n <64-bit little-endian length> <value> \n
// An entry too large for one datagram goes into a sealed memfd whose descriptor is
// passed alone (SCM_RIGHTS) in an empty datagram. All functions may run on any thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace journal {

constexpr char kDefaultSocket[] = "/run/systemd/journal/socket";

using Fields = std::vector<std::pair<std::string, std::string>>;

// ORVNOTIFY_JOURNAL_SOCKET when set, else the journal's own socket.
std::string SocketPath();
// A socket exists at path.
bool IsSocket(const std::string& path);
// The entry's bytes, each field in the form its value allows.
std::string Serialize(const Fields& fields);
// Sends one serialised entry; 0 or the system's error number (EAGAIN when the journal
// took nothing within 5 s).
int Send(const std::string& path, const std::string& entry);

}  // namespace journal
