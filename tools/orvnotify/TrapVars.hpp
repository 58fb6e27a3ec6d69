// What the trap commands share for typed bindings: --var OID TYPE VALUE (repeatable, as
// snmptrap writes them), --trap-oid, and --typed with --severity and --source (the event
// of ORVNOTIFY-MIB).
#pragma once

#include <string>
#include <vector>

#include "Options.hpp"
#include "orvnotify/orvnotify_snmp.h"

namespace cli {

class Invocation;

// The bindings of --var in order, each checked by the library: a refused one is a
// usage error that names it and what its type takes.
class TrapVars {
 public:
  explicit TrapVars(const Args& args);
  TrapVars(const TrapVars&) = delete;
  TrapVars& operator=(const TrapVars&) = delete;
  // --var, --trap-oid, --enterprise with --generic, or --typed was given: the typed path.
  static bool Wanted(const Args& args);
  // One OCTET STRING binding named oid per line of text (what a trap without --var
  // carries).
  void AddTextLines(const std::string& oid, const std::string& text);
  const ORV_SnmpVarBind* Data() const { return m_vars.data(); }
  unsigned Count() const { return static_cast<unsigned>(m_vars.size()); }

 private:
  struct Triple {
    std::string oid, type, value;
  };
  std::vector<Triple> m_triples;
  std::vector<ORV_SnmpVarBind> m_vars;
  void Refresh();
};

// snmpTrapOID.0 of a v2c or v3 trap with --var: --trap-oid, else the enterprise
// (default .1.3.6.1.4.1.5931) joined with the suffix of --specific or --suffix; "" with
// --typed (the MIB's notification).
std::string VarsTrapOid(const Args& args);
// The TEXT operand, which the typed path may leave out: "" without one.
std::string OptionalText(Invocation& call);

// The typed bindings of a v2c or v3 command: --var, the trap OID (VarsTrapOid) and
// TEXT's lines named by it (unless --typed, which takes TEXT as title and body).
struct TypedNotification {
  explicit TypedNotification(Invocation& call);
  TrapVars vars;
  std::string trapOid;
  std::string text;
};

// Sends n with the bindings, or the typed event when --typed: the first line of text the
// title, the rest the body. Returns the library's code.
int SendTrapVars(Invocation& call, ORV_SnmpNotification* n, TrapVars* vars, const std::string& text);

}  // namespace cli
