// What the trap commands check of typed bindings before the request does: --var OID
// TYPE VALUE (repeatable, as snmptrap writes them), --trap-oid, and --typed with
// --source and --event-id (the event of ORVNOTIFY-MIB), named as the command line gave
// them.
#pragma once

#include "Options.hpp"

namespace cli {

// Each --var checked by the library: a refused one is a usage error that names it and
// what its type takes.
class TrapVars {
 public:
  explicit TrapVars(const Args& args);
  // --var, --trap-oid, --generic, --typed, --source or --event-id was given: typed
  // bindings (a severity alone is one more binding of a plain notification).
  static bool Wanted(const Args& args);
};

}  // namespace cli
