// The access token from a command the operator wrote (--oauth-token-command): its text
// runs as written under /bin/sh -c, as a credential helper does; nothing from a message,
// a server or any other input is put into it, so the only text the shell reads is the
// operator's own. Standard input is /dev/null, standard error is inherited, the first
// line of standard output is the token. The command runs in its own process group,
// which is killed when the deadline passes. Safe on any thread.
#pragma once

#include <string>

#include "source/util/net/Deadline.hpp"

namespace oauth {

// True and the first line when the command exits with 0 in time; else false and a
// failure text ("the token command exited with status 3", ...).
bool RunTokenCommand(const std::string& command, const Deadline& deadline, std::string* line, std::string* failure);

}  // namespace oauth
