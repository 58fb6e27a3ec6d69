// orvnotify send: one notification (a title and a body) to every destination given as a
// URL or a configured name, and to every configured destination with one of the --tag
// tags. Every destination is checked before the first is sent: a bad one sends nothing.
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Command.hpp"
#include "Invocation.hpp"
#include "RequestOptions.hpp"
#include "RequestRun.hpp"
#include "orvnotify/orvnotify.h"

namespace {

// Sends one title and body to a list of destinations in two passes. Destinations gathers the names
// and URLs; RunSend resolves a request for each, adding the flags its channel takes, and once the
// whole list has passed it sends them one by one, reports each outcome and sums them up in the
// exit status. Library answers are JSON text that Parsed reads and frees, so the pointer must not
// be used afterwards; a null text reads as an empty object, and bad JSON gives a discarded value
// instead of a parse exception. SendDescription builds the help text at program start.
nlohmann::json Parsed(char* text) {
  nlohmann::json value = nlohmann::json::parse(text != nullptr ? text : "{}", nullptr, false);
  ORVNotifyFreeText(text);
  return value;
}

// Looks the field up in the channel's schema, so that a flag follows what the channel declares; a
// channel without a schema counts as having no fields.
bool ChannelHas(const std::string& channel, const char* field) {
  const nlohmann::json* schema = cli::RequestChannelSchema(channel);
  if (schema == nullptr) return false;
  for (const nlohmann::json& f : (*schema)["fields"])
    if (f.value("name", std::string()) == field) return true;
  return false;
}

std::vector<std::string> Destinations(const cli::Args& args) {
  // Operands are taken as typed, so one given twice is sent twice; the test for duplicates below
  // applies only to names found by tag.
  std::vector<std::string> dests = args.Operands();
  for (const std::string& tag : args.All("tag")) {
    char* text = nullptr;
    const int rc = ORVNotifyConfigDestinations(args.Get("config").c_str(), tag.c_str(), &text);
    const nlohmann::json list = Parsed(text);
    if (rc != ORV_OK) throw cli::UsageError(list.value("error", std::string(ORVNotifyResultText(rc))));
    for (const nlohmann::json& d : list) {
      const std::string name = d.value("name", std::string());
      // With the operand ops and a tag that yields ops and mail, the list becomes ops, mail. The
      // comparison is by text, so a URL and a name for the same place both stay.
      if (std::find(dests.begin(), dests.end(), name) == dests.end()) dests.push_back(name);
    }
  }
  if (dests.empty()) throw cli::UsageError(args.Has("tag") ? "no configured destination carries the tag" : "DEST is missing");
  return dests;
}

int RunSend(cli::Invocation& call) {
  const cli::Args& args = call.Options();
  const std::vector<std::string> dests = Destinations(args);
  const std::string config = args.Get("config");
  // Read once, before the loop, since piped standard input cannot be read again for each
  // destination.
  const std::string body = args.Has("body") ? args.Get("body") : call.Message("-");
  // Check them all first; the send flags fill in what a destination's channel takes.
  std::vector<nlohmann::json> requests;
  for (const std::string& dest : dests) {
    // Starts with just these keys, because the channel is not known until the first resolve has
    // answered.
    nlohmann::json request = {{"dest", dest}, {"title", args.Get("title")}, {"body", body}};
    char* text = nullptr;
    int rc = ORVNotifyRequestResolve(cli::RequestText(request).c_str(), config.c_str(), 0, &text);
    nlohmann::json answer = Parsed(text);
    if (rc == ORV_OK) {
      const std::string channel = answer.value("channel", std::string());
      // A flag that the channel has no field for is left out without a message, so one --cacert
      // can serve a list that mixes TLS and other destinations.
      if (args.Has("cacert") && ChannelHas(channel, "cacert")) request["cacert"] = args.Get("cacert");
      if (args.Has("timeout") && ChannelHas(channel, "timeout")) request["timeout"] = call.TimeoutSeconds();
      if (args.Has("severity") && ChannelHas(channel, "severity")) request["severity"] = args.Get("severity");
      // Resolved again because the values just added have not been checked yet.
      rc = ORVNotifyRequestResolve(cli::RequestText(request).c_str(), config.c_str(), 0, &text);
      answer = Parsed(text);
    }
    if (rc != ORV_OK) throw cli::UsageError(cli::RefusedDestination(dest, rc, answer));
    requests.push_back(request);
  }
  // firstFailure stays at kExitOk until a destination fails, which is how the loop recognises the
  // first one.
  int delivered = 0, firstFailure = cli::kExitOk;
  for (const nlohmann::json& request : requests) {
    const auto start = std::chrono::steady_clock::now();
    char* text = nullptr;
    // Copied before the send, so that an error noted for an earlier destination can be told from a
    // new one.
    const std::string tlsBefore = ORVNotifyLastTlsError();
    const int rc = ORVNotifyRequestSend(cli::RequestText(request).c_str(), config.c_str(), 0, &text);
    const nlohmann::json outcome = Parsed(text);
    const long long elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // A positive code delivered, or left the destination out by its min_severity.
    const int status = rc >= ORV_OK ? cli::kExitOk : outcome.value("partial", false) ? cli::kExitPartial : cli::ExitStatusFor(rc);
    const std::string dest = outcome.value("dest", request.value("dest", std::string()));
    const std::string given = outcome.value("detail", std::string()), tls =
        // A time-out is the handshake's only when this send noted a TLS failure of its own.
        status == cli::kExitTimeout && tlsBefore == ORVNotifyLastTlsError() ? std::string() : cli::TlsDetail(status);
    // The separator goes in only when both texts are there: "refused" and "bad certificate" become
    // "refused; bad certificate", while one alone stays as it is.
    std::string detail = given;
    if (!detail.empty() && !tls.empty()) detail += "; ";
    detail += tls;
    // Positive codes count too, so a destination left out by its min_severity does not make the
    // run partial.
    if (rc >= ORV_OK) ++delivered;
    // Later failures do not replace it: a time-out followed by another failure keeps the
    // time-out's status.
    if (rc < ORV_OK && firstFailure == cli::kExitOk) firstFailure = status;
    if (call.Json()) {
      // code is 0 or a failure's negative code; a positive one (taken, with a remark) is 0
      // here and its text says what happened.
      nlohmann::ordered_json line = {{"dest", dest}, {"code", rc > ORV_OK ? ORV_OK : rc},
                                     {"text", ORVNotifyResultText(rc)}, {"exit", status}, {"elapsed_ms", elapsed}};
      // This key and those below appear only when there is something to tell, so a reader of the
      // JSON must not rely on them.
      if (rc == ORV_WEB_LEFT_OUT) line["left_out"] = true;
      if (outcome.value("status", 0) != 0) line["status"] = outcome["status"];
      if (!detail.empty()) line["detail"] = detail;
      if (outcome.contains("retry_after_s")) line["retry_after_s"] = outcome["retry_after_s"];
      std::printf("%s\n", cli::JsonObject::Dump(line).c_str());
    } else if (rc < ORV_OK && !call.Quiet()) {
      std::fprintf(stderr, "orvnotify: send: %s: %d %s%s%s\n", dest.c_str(), rc, ORVNotifyResultText(rc),
                   detail.empty() ? "" : ": ", detail.c_str());
    } else if (call.Verbose()) {
      // A positive code shows the outcome's detail, or the code's own text if there is none.
      std::fprintf(stderr, "orvnotify: send: %s: %s\n", dest.c_str(),
                   rc == ORV_OK ? "delivered" : outcome.value("detail", std::string(ORVNotifyResultText(rc))).c_str());
    }
  }
  // With three destinations, 3 delivered give kExitOk, 1 or 2 give kExitPartial, and 0 the first
  // failure's status. The list is not empty here, as Destinations throws for that.
  if (delivered == static_cast<int>(requests.size())) return cli::kExitOk;
  return delivered > 0 ? cli::kExitPartial : firstFailure;
}

std::string SendDescription() {
  std::string text =
      "Sends one notification, TITLE and BODY (standard input when -b is absent), to every\n"
      "DEST: a destination URL or the name of a destination in the config file (TOML,\n"
      "[destinations.NAME] tables with url, tags and any URL option as a key). Every\n"
      "destination is checked first: a bad one sends nothing. Exit status 0 when every\n"
      "destination took it, 3 when some did, else the failure's own status.\n\n"
      "--severity as each channel carries it (nothing of it without --severity):\n"
      "  severity  mail Priority/Importance/X-Priority  trap orvNotifySeverity.0  event type (level)\n"
      "  info      normal / normal / 3 (Normal)         info(7)                 information (info)\n"
      "  warning   normal / high / 2 (High)             warning(5)              warning (warning)\n"
      "  error     urgent / high / 2 (High)             error(4)                error (err)\n"
      "  critical  urgent / high / 1 (Highest)          critical(3)             error (crit)\n"
      "The hosted services map it as orvnotify(1) says; popup, page, print, im and web\n"
      "have no field for it.\n\n"
      "Keys of a config entry that the outbox reads:\n"
      "  rate = \"N/s\"        at most N deliveries a second to it (N from 1 to 1000):\n"
      "                      the next starts no earlier than 1/N s after the last one\n"
      "                      ended, also when it was added after the queue emptied\n"
      "  dead_letter = NAME  a destination name or URL told once (title: the item and\n"
      "                      its destination; body: the last error) when an item goes\n"
      "                      dead; looked up in the config file of outbox run\n"
      "  ttl = S             give up after S seconds (default 86400)\n\n"
      "Destination URLs (query options are the channel's keys, percent-encoded):\n";
  const nlohmann::json& schema = cli::RequestSchema();
  // If the schema is not an object, the help text ends without the list of URL forms.
  if (schema.is_object())
    for (const nlohmann::json& s : schema["schemes"])
      text += "  " + s.value("scheme", std::string()) + "://  " + s.value("summary", std::string()) + "\n      " +
              s.value("example", std::string()) + "\n";
  return text;
}

// Must stand above kCommand, which takes its c_str(): objects in one file are initialised in the
// order they are written.
const std::string kDescription = SendDescription();

const cli::Command kCommand{
    "send",
    "one notification to destination URLs and configured destinations",
    "[-t TITLE] [-b BODY] [--severity LEVEL] [--tag TAG]... [--config FILE] [--cacert FILE] [DEST]...",
    kDescription.c_str(),
    {{"title", 't', "TITLE", "the title (a mail's subject; the first line elsewhere)"},
     {"body", 'b', "BODY", "the body (default: standard input)"},
     {"tag", 0, "TAG", "every configured destination with tag TAG (repeatable: any of them)"},
     {"severity", 0, "LEVEL", "info, warning, error or critical, for the destinations that take one\n(a destination's min_severity leaves it out of a lower one)"},
     {"config", 0, "FILE", "the destinations file (default $XDG_CONFIG_HOME/orvnotify/destinations.toml)"},
     {"cacert", 0, "FILE", "trust the CA certificates in FILE for the TLS destinations"}},
    30,
    RunSend};
const cli::Registration kRegistration(kCommand);

}  // namespace
