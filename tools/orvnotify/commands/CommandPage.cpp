// orvnotify page: one numeric page through the Hayes modem on a serial port.
#include <string>

#include "Command.hpp"
#include "Invocation.hpp"
#include "RequestRun.hpp"
#include "orvnotify/orvnotify.h"

namespace {

// The stages of a page as the pager's trace shows them: a line each on standard error.
cli::TraceRenderer PageStages() {
  // The lambda takes its own copy and, being mutable, keeps it from one record to the next. It
  // lets a hang-up be reported only after a dial; an ATH0 seen before that is passed over.
  bool dialled = false;
  return [dialled](const std::string& record, long long) mutable -> std::string {
    auto has = [&record](const char* text) { return record.find(text) != std::string::npos; };
    std::string say;
    if (has("(OpenComPort):Open ")) {
      // 5 is the length of "Open ": "Open COM1 Successfully" gives "opened COM1", and without "
      // Successfully" the rest of the record is taken.
      size_t start = record.find("Open ") + 5, end = record.find(" Successfully");
      say = "opened " + record.substr(start, end == std::string::npos ? std::string::npos : end - start);
    } else if (has("(SendAtCommand):+++")) {
      say = "initialising the modem";
    } else if (has("(CPager::DoNotify()):Dialing ")) {
      dialled = true;
      size_t start = record.find("Dialing ") + 8;
      // Without " ..." find returns npos, and npos less start is still longer than the record, so
      // substr stops at its end.
      say = "dialling " + record.substr(start, record.find(" ...", start) - start);
    } else if (has("(CPager::DoNotify()):Waiting for ")) {
      size_t start = record.find("Waiting for ") + 12;
      say = "waiting " + record.substr(start, record.find('\n', start) - start);
    } else if (dialled && has("(SendAtCommand):ATH0")) {
      // Cleared so that further ATH0 records print nothing until the next dial.
      dialled = false;
      say = "hanging up";
    } else if (has("(CPager::DoNotify() failed):")) {
      say = "that attempt failed; trying again";
    }
    return say.empty() ? std::string() : "orvnotify: page: " + say + "\n";
  };
}

int RunPage(cli::Invocation& call) {
  const std::vector<std::string>& operands = call.Options().Operands();
  if (operands.empty()) throw cli::UsageError("PHONE is missing");
  if (operands.size() > 2) throw cli::UsageError("PHONE and DIGITS at most");
  const nlohmann::json request = cli::ChannelRequest("page", call);
  // Must come before DeliverRequest, or the stages of the call would pass unseen.
  call.FollowTrace(PageStages());
  return call.Finish(cli::DeliverRequest(request)["code"]);
}

const cli::Command kCommand{
    "page",
    "dial a numeric page through a modem",
    "[options] PHONE [DIGITS|-]",
    "Dials PHONE through the Hayes modem on a serial port, waits, dials DIGITS as touch\n"
    "tones into the call and hangs up; without DIGITS only PHONE is dialled. Both hold\n"
    "digits, ',' (a one-second pause), '#' and '*'. Three attempts.\n",
    cli::ChannelOptions("page"),
    0,
    RunPage};
const cli::Registration kRegistration(kCommand);

}  // namespace
