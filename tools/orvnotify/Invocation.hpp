// One run of a command: its options, the common settings (-v, -q, --json, --timeout),
// standard input (read at most once), and the end of the run: the failure line or the
// --json object, and the exit status.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "Command.hpp"
#include "ExitStatus.hpp"
#include "Json.hpp"
#include "Options.hpp"
#include "TraceDialogue.hpp"

namespace cli {

class Invocation {
 public:
  Invocation(const Command& command, Args args);
  ~Invocation();
  Invocation(const Invocation&) = delete;
  Invocation& operator=(const Invocation&) = delete;

  const char* Channel() const { return m_command.name; }
  const Args& Options() const { return m_args; }
  bool Verbose() const { return m_verbose; }
  bool Quiet() const { return m_quiet; }
  bool Json() const { return m_json; }
  // --timeout S, or the command's default.
  int TimeoutSeconds() const { return m_timeout; }
  // Progress belongs on standard error when it is a terminal or with -v, never with -q.
  bool ShowProgress() const;
  // Shows the command's progress from the library's trace while the call runs, when
  // ShowProgress() and not -v (whose dialogue shows it all already); ends with Finish.
  void FollowTrace(TraceRenderer renderer);

  // An argument that may be "-": standard input to its end, else the text itself.
  std::string Message(const std::string& arg);
  // A whole file; "-" is standard input. UsageError "cannot read PATH".
  std::string FileContents(const std::string& path);
  // --cacert FILE: the TLS peer checks of this call trust the CA certificates in FILE
  // (ORVNOTIFY_CA_FILE) instead of the system store. UsageError "cannot read FILE".
  void TrustCertificates(const Args& args);
  // The first line of a file, without its line end; "-" reads one line of standard input.
  std::string SecretLine(const std::string& path);
  // The password for user: the first line of --FILEOPTION, else the environment variable
  // (null: none), else a prompt without echo when standard input is a terminal; without
  // one of these a UsageError (never an empty password by default).
  std::string Password(const char* fileOption, const char* environment, const std::string& user);

  // An informational line on standard error ("orvnotify: CHANNEL: TEXT"), not with -q.
  void Note(const std::string& text) const;
  // Members of the --json object after the common ones.
  JsonObject& Extras() { return m_extras; }

  // Ends the run: with a failure the line "orvnotify: CHANNEL: CODE MEANING" (then ": "
  // and detail when given, such as the file that is missing) on standard error (not with
  // -q); with --json one object on standard output. Returns the exit status for the
  // code, or status when given (a partial delivery).
  int Finish(int code);
  int Finish(int code, int status, const std::string& detail = "");

 private:
  void ClaimStandardInput(const std::string& what);

  const Command& m_command;
  Args m_args;
  bool m_verbose;
  bool m_quiet;
  bool m_json;
  int m_timeout;
  bool m_stdinTaken = false;
  std::chrono::steady_clock::time_point m_start;
  JsonObject m_extras;
  std::string m_traceCopy;  // --trace, also when the trace is followed
  std::unique_ptr<TraceDialogue> m_dialogue;
};

// Why a TLS failure or a time-out in a handshake happened on this thread's last call, as
// the library words it; "" for any other exit status.
std::string TlsDetail(int status);

}  // namespace cli
