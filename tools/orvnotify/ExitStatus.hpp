// The exit statuses a script branches on, derived from a result code in one place.
#pragma once

namespace cli {

enum ExitStatus {
  kExitOk = 0,            // delivered
  kExitFailed = 1,        // any other failure
  kExitUsage = 2,         // the command line was wrong
  kExitPartial = 3,       // delivered to some recipients only
  kExitUnresolved = 4,    // a host name could not be resolved
  kExitNoConnection = 5,  // the connection (or the proxy) could not be made
  kExitTimeout = 6,       // the peer did not answer in time
  kExitRefused = 7,       // the server refused: login, recipient, HTTP status
  kExitTls = 8,           // TLS handshake or certificate
};

// The exit status for a library result code (0 and the positive warnings deliver).
int ExitStatusFor(int code);

// The lines --help and the manual print about the statuses.
const char* ExitStatusHelp();

}  // namespace cli
