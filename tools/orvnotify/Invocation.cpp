/*
 * Carries one command run from its parsed options to its exit status. The constructor reads the
 * common settings and starts any tracing; the command then fetches messages, files and passwords
 * here and ends with Finish, which stops the trace dialogue before it reports. Message,
 * FileContents and SecretLine share one claim on standard input, so a second "-" argument fails
 * with a UsageError. The start time taken at construction is the base of the elapsed time in the
 * JSON object.
 */
#include "Invocation.hpp"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "TraceDialogue.hpp"
#include "orvnotify/orvnotify.h"

namespace cli {

namespace {

constexpr unsigned long kMaxTimeout = 86400;

// Removes at most one LF and then one CR. getline has already taken the LF, so for a file with CR
// LF line ends it is the CR that goes here.
std::string WithoutLineEnd(std::string line) {
  if (!line.empty() && line.back() == '\n') line.pop_back();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Reads one line from the terminal on standard input with echo off; the prompt and the
// line feed the user typed go to standard error.
bool PromptWithoutEcho(const std::string& prompt, std::string* line) {
  std::fprintf(stderr, "%s", prompt.c_str());
  std::fflush(stderr);
  termios old{};
  // tcgetattr fails when standard input is no terminal; then no setting is changed and none
  // restored.
  bool restore = ::tcgetattr(STDIN_FILENO, &old) == 0;
  if (restore) {
    termios quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  bool ok = static_cast<bool>(std::getline(std::cin, *line));
  // Restored after a failed read too, or the terminal would be left without echo.
  if (restore) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
  *line = WithoutLineEnd(*line);
  return ok;
}

}  // namespace

// The command is kept by reference and must outlive the run. The initialisers read m_args, since
// args has been moved from; this relies on m_args being declared before the members that use it.
Invocation::Invocation(const Command& command, Args args)
    : m_command(command),
      m_args(std::move(args)),
      m_verbose(m_args.Has("verbose")),
      m_quiet(m_args.Has("quiet")),
      m_json(m_args.Has("json")),
      m_timeout(static_cast<int>(
          m_args.Number("timeout", static_cast<unsigned long>(command.defaultTimeout), 1, kMaxTimeout))),
      m_start(std::chrono::steady_clock::now()) {
  int level = static_cast<int>(m_args.Number("level", 0, 0, 3));
  std::string trace = m_args.Get("trace");
  // "-" and a level without a file write the trace to standard error, which keeps
  // standard output for what a command prints (a web body, the JSON object).
  if (trace == "-" || (trace.empty() && level > 0)) trace = "/dev/stderr";
  // With -v the dialogue gets the trace path; otherwise the library gets it directly, at level 3
  // unless a level was given. So --trace f alone means level 3, and --level 1 alone means level 1
  // on standard error.
  if (m_verbose) {
    m_dialogue = std::make_unique<TraceDialogue>(m_start, trace, DialogueRenderer());
    m_dialogue->Start();
  } else if (!trace.empty()) {
    SetDebugOption(trace.c_str(), level > 0 ? level : 3);
  }
  m_traceCopy = trace;
}

void Invocation::FollowTrace(TraceRenderer renderer) {
  // With -v the constructor has already made the dialogue, and a second call finds the first
  // one's, so a run has at most one.
  if (m_verbose || m_dialogue || !ShowProgress()) return;
  m_dialogue = std::make_unique<TraceDialogue>(m_start, m_traceCopy, std::move(renderer));
  m_dialogue->Start();
}

Invocation::~Invocation() = default;

// -q wins over -v: with both, no progress is shown even on a terminal.
bool Invocation::ShowProgress() const { return !m_quiet && (m_verbose || ::isatty(STDERR_FILENO) == 1); }

void Invocation::ClaimStandardInput(const std::string& what) {
  if (m_stdinTaken) throw UsageError("standard input can be read only once (" + what + ")");
  m_stdinTaken = true;
}

std::string Invocation::Message(const std::string& arg) {
  if (arg != "-") return arg;
  ClaimStandardInput("the message");
  std::ostringstream all;
  // With empty input this insertion sets failbit on the stream, but str() still returns the empty
  // text.
  all << std::cin.rdbuf();
  return all.str();
}

std::string Invocation::FileContents(const std::string& path) {
  if (path == "-") {
    ClaimStandardInput("a file of -");
    std::ostringstream all;
    all << std::cin.rdbuf();
    return all.str();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw UsageError("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Invocation::TrustCertificates(const Args& args) {
  if (!args.Has("cacert")) return;
  const std::string file = args.Get("cacert");
  // Opened only to check that it can be read; the path itself travels in the environment, where it
  // replaces an inherited value for the whole process.
  std::ifstream in(file);
  if (file.empty() || !in) throw UsageError("cannot read " + file);
  ::setenv("ORVNOTIFY_CA_FILE", file.c_str(), 1);
}

std::string Invocation::SecretLine(const std::string& path) {
  std::string line;
  if (path == "-") {
    ClaimStandardInput("a file of -");
    std::getline(std::cin, line);
    return WithoutLineEnd(line);
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw UsageError("cannot read " + path);
  std::getline(in, line);
  return WithoutLineEnd(line);
}

// The first source that applies ends the search. A variable that is set but empty still counts as
// given, and an empty user with neither source needs no password.
std::string Invocation::Password(const char* fileOption, const char* environment, const std::string& user) {
  if (m_args.Has(fileOption)) return SecretLine(m_args.Get(fileOption));
  const char* value = environment != nullptr ? std::getenv(environment) : nullptr;
  if (value != nullptr) return value;
  if (user.empty()) return "";
  // No prompt once standard input has been claimed, as its content belongs to the message or file.
  // A failed read falls through to the error.
  if (::isatty(STDIN_FILENO) == 1 && !m_stdinTaken) {
    std::string password;
    if (PromptWithoutEcho("Enter password for user '" + user + "': ", &password)) return password;
  }
  throw UsageError("a password for '" + user + "' is needed: --" + fileOption + " FILE" +
                   (environment != nullptr ? std::string(", ") + environment : std::string()) +
                   " or a terminal to ask on");
}

void Invocation::Note(const std::string& text) const {
  if (!m_quiet) std::fprintf(stderr, "orvnotify: %s: %s\n", Channel(), text.c_str());
}

int Invocation::Finish(int code) { return Finish(code, ExitStatusFor(code)); }

// A refused certificate hints at the trust store, as curl does.
std::string TlsDetail(int status) {
  if (status != kExitTls && status != kExitTimeout) return "";
  std::string reason = ORVNotifyLastTlsError();
  if (reason.find("certificate was refused") != std::string::npos)
    reason += " (--cacert FILE or ORVNOTIFY_CA_FILE names the CA certificates to trust)";
  return reason;
}

int Invocation::Finish(int code, int status, const std::string& given) {
  if (m_dialogue) m_dialogue->Stop();
  const std::string tls = TlsDetail(status);
  // The separator appears only when both parts exist: a and b give "a; b", and with one empty the
  // sum is just the other.
  const std::string detail = given.empty() || tls.empty() ? given + tls : given + "; " + tls;
  if (status != kExitOk && !m_quiet)
    std::fprintf(stderr, "orvnotify: %s: %d %s%s%s\n", Channel(), code, ORVNotifyResultText(code),
                 detail.empty() ? "" : ": ", detail.c_str());
  // Written on success as well, and also with -q, which silences only standard error here.
  if (m_json) {
    long long elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start)
            .count();
    JsonObject object;
    object.Add("channel", Channel());
    object.Add("code", code);
    object.Add("text", ORVNotifyResultText(code));
    object.Add("exit", status);
    object.Add("elapsed_ms", elapsed);
    object.Append(m_extras);
    std::printf("%s\n", object.Text().c_str());
  }
  std::fflush(stdout);
  return status;
}

}  // namespace cli
