#!/usr/bin/env bash
# The front end holds its commands and nothing of the demo: no scripted peer (the modem,
# OSCAR and MSN stand-ins, the scripted server, the test CA) and no demo receiver is
# defined in it. They live in orvnotify-demo and the peers library.
# Usage: check_cli_symbols.sh PROGRAM
set -euo pipefail
program=$1
defined=$(nm -C --defined-only "$program")
# A stripped program would pass without showing anything: its own dispatcher must be there.
grep -q 'cli::Dispatch(' <<<"$defined" || { echo "$program: no symbol table to check"; exit 1; }
bad=$(grep -E 'orvtest::|demo::|FakeModem|ModemReply|ScopedComDevices|OscarNetwork|MsnNetwork|ScriptedServer|TlsTestCA|TlsExchange|DemoTcpReceiver|DemoStep|DemoRegistration|DecodeTrap|DecodedTrap' <<<"$defined" || true)
if [ -n "$bad" ]; then
  echo "$program defines what belongs to the demo or the peers:"; echo "$bad" | head -20; exit 1
fi
echo "$program: no demo or peer code"
