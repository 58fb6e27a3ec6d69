// orvnotify event: registers or removes an event source, or reports one event.
#include <string>

#include "Command.hpp"
#include "Invocation.hpp"
#include "RequestRun.hpp"
#include "orvnotify/CEventLogger.hpp"
#include "source/platform/RegistryRoot.hpp"

namespace {

enum class Step { kCreate, kRemove, kReport };

// The failure line, then what to do about it: the registry's directory and, where a
// registration is the cause, --create-source.
int Finish(cli::Invocation& call, int rc, Step step, const std::string& source) {
  int status = call.Finish(rc);
  const std::string name = "'" + (source.empty() ? std::string("ORVNotify") : source) + "'";
  const std::string dir = RegistryRootDirectory();
  if (rc == ORV_EVENT_REGISTRY && step == Step::kCreate)
    call.Note("the registry under " + dir + " cannot be written (ORVNOTIFY_REGISTRY_DIR names another)");
  else if (rc == ORV_EVENT_REGISTRY && step == Step::kRemove)
    call.Note("no source " + name + " is registered under " + dir + ", or that registry cannot be written");
  else if (rc == ORV_EVENT_REGISTRY)
    call.Note("the registration of " + name + " under " + dir +
              " cannot be read; register it again with --create-source");
  else if (rc == ORV_EVENT_MESSAGE_FILE)
    call.Note("the message file registered for " + name + " is gone; register it again with --create-source");
  return status;
}

int RunEvent(cli::Invocation& call) {
  const cli::Args& args = call.Options();
  std::string source = args.Get("source");
  bool create = args.Has("create-source"), remove = args.Has("remove-source");
  if (create && remove) throw cli::UsageError("--create-source and --remove-source exclude each other");
  const std::vector<std::string>& operands = args.Operands();
  if (operands.size() > 1) throw cli::UsageError("one TEXT (or -) at most");
  if (operands.empty() && !create && !remove) throw cli::UsageError("TEXT or - is missing");

  if (create) {
    int rc = CEventLogger::CreateSource(source.c_str(), nullptr, 0);
    if (rc != ORV_OK || operands.empty()) return Finish(call, rc, Step::kCreate, source);
  }
  if (remove) {
    int rc = CEventLogger::RemoveSource(source.empty() ? "ORVNotify" : source.c_str());
    if (rc != ORV_OK || operands.empty()) return Finish(call, rc, Step::kRemove, source);
  }

  nlohmann::json request = cli::ChannelRequest("event", call);
  std::string text = request.value("body", std::string());
  // A line read from standard input ends with its newline, which is not part of the text.
  if (operands[0] == "-" && !text.empty() && text.back() == '\n') {
    text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
  }
  request["body"] = text;
  return Finish(call, cli::DeliverRequest(request)["code"], Step::kReport, source);
}

const cli::Command kCommand{
    "event",
    "write an event-log entry (syslog)",
    "[options] TEXT|-\n       orvnotify event [--source S] --create-source | --remove-source",
    "Reports one event under an event source: on this machine into the journal (its\n"
    "native protocol) when its socket is there, else through syslog(3); with --server as\n"
    "RFC 5424 syslog (structured data orvnotify@PEN with category, id and source) over\n"
    "UDP, TCP or TLS. A text of several lines is one record per line, as logger sends\n"
    "it, unless --one-record. The event type gives the level unless -p names one; the\n"
    "facility is user unless -p names one. A source needs no registration: the report\n"
    "goes out under its name. Registrations live under ORVNOTIFY_REGISTRY_DIR, else\n"
    "/var/lib/orvnotify/registry for root and $XDG_STATE_HOME/orvnotify/registry\n"
    "(~/.local/state/orvnotify/registry) for anyone else.\n",
    cli::ChannelOptions("event", {{"create-source", 0, nullptr, "register the source with the library's own message file"},
                                  {"remove-source", 0, nullptr, "remove the source's registration"}}),
    cli::ChannelTimeout("event"),
    RunEvent};
const cli::Registration kRegistration(kCommand);

}  // namespace
