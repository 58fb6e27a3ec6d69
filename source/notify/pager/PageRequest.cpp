// The page request: one numeric page through the Hayes modem on a serial port (PagerNotify).
// URL: page://PHONE/?port=N&wait=S, the body the digits dialled into the call.
#include "orvnotify/orvnotify_pager.h"
#include "orvnotify/orvnotify_send.h"
#include "source/request/Request.hpp"
#include "source/request/UrlScheme.hpp"

namespace {

using K = FieldKind;

const RequestField kFields[] = {
    // name, kind, flags, fallback, max, choices, short, value, help
    {"port", K::kNumber, kOptional, "0", 255, nullptr, 'p', "N",
     "COM port index, 0 (COM1) to 255 (default 0); the device is\n/dev/ttyS<N>, or ORVNOTIFY_COM_DEVICE with %d = N + 1"},
    {"wait", K::kNumber, kOptional, "0", 300, nullptr, 'w', "S", "seconds between the two dials, 0 to 300 (default 0: 2 seconds)"},
    {"phone", K::kText, kRequired | kOperand | kHidden, nullptr, 64, nullptr, 0, "PHONE", "the number dialled"},
    {"body", K::kText, kOperand | kHidden, nullptr, 256, nullptr, 0, "DIGITS", "the digits dialled into the call"},
    ORV_SEVERITY_NOT_CARRIED("a page"),
};

std::string Destination(const CRequest& r) { return "page:COM" + std::to_string(r.Number("port") + 1); }

int Deliver(const CRequest& r, const DeliveryContext&, DeliveryOutcome*) {
  std::string digits = r.Text("body");
  // A line read from standard input ends with its newline, which is not a digit.
  while (!digits.empty() && (digits.back() == '\n' || digits.back() == '\r')) digits.pop_back();
  return PagerNotify(r.Text("phone").c_str(), r.Has("body") ? digits.c_str() : nullptr,
                     static_cast<unsigned>(r.Number("wait")), static_cast<int>(r.Number("port")));
}

const RequestChannel kChannel{"page", "dial a numeric page through a modem", kFields, FieldCount(kFields), nullptr,
                              "body", nullptr, Deliver, Destination};
const RequestChannelRegistration kRegistration(kChannel);

const UrlScheme kPage{"page", "page", "a numeric page: PHONE dialled, then the body as touch tones",
                      "page://5551234/?port=0", nullptr, nullptr, "phone", nullptr, nullptr, "", nullptr};
const UrlSchemeRegistration kPageRegistration(kPage);

}  // namespace
