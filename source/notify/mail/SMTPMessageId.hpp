// Message-IDs (RFC 5322 section 3.6.4) unique across processes and time.
//
//   msg-id   = "<" id-left "@" id-right ">"
//   id-left  = RANDOM "." TIME "." PID "." COUNTER      (lower-case hex)
//   id-right = this host's fully qualified name, else the sender address's domain
//
// RANDOM is 64 bits drawn once per process from getrandom(2), so two processes
// started in the same second (and with the same pid in two containers) still differ;
// COUNTER tells apart the messages of one process. Safe on any thread.
#pragma once

#include <string>

// id-left "@" id-right, without the angle brackets. sender is the envelope or header
// sender text; its domain is used when the host has no fully qualified name.
std::string NewMessageId(const std::string& sender);

// The id-right chosen from the two candidates: the host name when it is a fully
// qualified dot-atom (and not a "localhost" name), else the sender's domain when that
// is a dot-atom, else "localhost".
std::string MessageIdDomain(const std::string& hostName, const std::string& sender);
