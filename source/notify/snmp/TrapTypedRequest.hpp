// The typed bindings of the trap request (var, trap_oid, enterprise with generic, typed
// with severity, source and event_id): checked and sent through the library's
// notification calls, so a queued or configured trap carries them as a direct one does.
#pragma once

#include <string>

#include "orvnotify/orvnotify_snmp.h"

class CRequest;

namespace snmp {

// The request asks for typed bindings (a v1 enterprise of its own counts: the plain v1
// trap has a fixed one).
bool WantsTypedTrap(const CRequest& r);
// What the field table cannot say about them; 0 or a code with the reason in *error.
int ValidateTypedTrap(const CRequest& r, std::string* error);
// The request's timeout, the whole call's budget, in milliseconds; and the wait of each
// of an inform's retries + 1 attempts, which share it.
int CallTimeoutMs(const CRequest& r);
int AttemptTimeoutMs(const CRequest& r);
// Sends them to "host[:port]" to; user is the v3 user (null for 1 and 2c). The library's
// code. A severity without --typed adds the binding orvNotifySeverity.0 after the text.
int DeliverTypedTrap(const CRequest& r, const std::string& to, const ORV_SnmpUser* user);

}  // namespace snmp
