// The pop-up request: one messenger-service message through CWMSSender (NetBIOS name
// service on UDP 137, session service on TCP 139). URL: popup://NAME-OR-ADDRESS/?from=S.
#include <unistd.h>

#include "orvnotify/CWMSSender.hpp"
#include "orvnotify/orvnotify_send.h"
#include "orvnotify/orvnotify_wms.h"
#include "source/request/Request.hpp"
#include "source/request/UrlScheme.hpp"

namespace {

using K = FieldKind;

const RequestField kFields[] = {
    // name, kind, flags, fallback, max, choices, short, value, help
    {"to", K::kText, kRequired, nullptr, 256, nullptr, 't', "NAME|ADDRESS", "receiver, 1 to 15 characters (not 127.0.0.1 or localhost)"},
    {"from", K::kText, kOptional, nullptr, 256, nullptr, 'f', "SENDER", "sender's name, 1 to 30 characters (default: this host's name)"},
    {"timeout", K::kNumber, kNonZero, "30", 86400, nullptr, 0, "S",
     "seconds for the whole delivery (name query, connection, replies), 1..86400"},
    ORV_SEVERITY_NOT_CARRIED("a pop-up"),
    {"body", K::kText, kRequired | kOperand | kHidden, nullptr, 1600, nullptr, 0, "TEXT", "the text, 1 to 1600 bytes"},
};

std::string HostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "orvnotify";
  std::string host = name;
  host = host.substr(0, host.find('.'));
  return host.substr(0, 30);
}

std::string Destination(const CRequest& r) { return "popup:" + r.Text("to"); }

int Deliver(const CRequest& r, const DeliveryContext&, DeliveryOutcome*) {
  const std::string text = r.Text("body"), to = r.Text("to"), from = r.Text("from", HostName());
  CWMSSender sender;
  sender.SetTimeout(static_cast<int>(r.Number("timeout") * 1000));
  return sender.SendMessageA(to.c_str(), from.c_str(), text.data(), static_cast<unsigned>(text.size()));
}

const RequestChannel kChannel{"popup", "a messenger-service pop-up over NetBIOS and SMB", kFields, FieldCount(kFields),
                              nullptr, "body", nullptr, Deliver, Destination};
const RequestChannelRegistration kRegistration(kChannel);

const UrlScheme kPopup{"popup", "popup", "a messenger-service pop-up to a computer name or IPv4 address",
                       "popup://OPSDESK/?from=monitor", nullptr, nullptr, "to", nullptr, nullptr, "", nullptr};
const UrlSchemeRegistration kPopupRegistration(kPopup);

}  // namespace
