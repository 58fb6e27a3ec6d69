// The typed bindings of the trap command (--var, --trap-oid, --enterprise with --generic,
// --typed): sent through the library's notification calls directly, per version.
#pragma once

#include <string>

namespace cli {

class Invocation;

// Each sends one notification to to ("host[:port]") with the typed bindings of call and
// ends the run (Invocation::Finish).
int RunTypedTrapV1(Invocation& call, const std::string& to, unsigned long specific);
int RunTypedTrapV2c(Invocation& call, const std::string& to);
int RunTypedTrapV3(Invocation& call, const std::string& to);
int RunTypedInform(Invocation& call, const std::string& to, bool v3);

}  // namespace cli
