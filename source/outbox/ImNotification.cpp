// The instant-message channel as data: one message to MSN, ICQ or AIM users through
// SendInstantMessageEx, logging in and out for the attempt.
#include "orvnotify/orvnotify_im.h"
#include "source/outbox/Notification.hpp"

namespace {

// Maps a notification's fields to the arguments of a single send call. Deliver first fetches the
// two passwords, then translates the choice words into numbers through Index and fills in defaults
// for absent fields. The words in this table and the arrays in Deliver must agree, since an
// unknown word quietly takes the fallback.
const NotificationField kFields[] = {
    {"network", NotificationField::kChoice, true, 0, "msn|icq|aim"},
    {"from", NotificationField::kText, true, 256, nullptr},
    {"to", NotificationField::kText, true, 0, nullptr},
    {"server", NotificationField::kText, false, 256, nullptr},
    {"port", NotificationField::kNumber, false, 65535, nullptr},
    {"password-file", NotificationField::kText, false, 0, nullptr},
    {"password-env", NotificationField::kText, false, 0, nullptr},
    {"charset", NotificationField::kChoice, false, 0, "ascii|gbk|big5|shift_jis|korean"},
    {"proxy", NotificationField::kChoice, false, 0, "socks4|socks5|http"},
    {"proxy-host", NotificationField::kText, false, 256, nullptr},
    {"proxy-port", NotificationField::kNumber, false, 65535, nullptr},
    {"proxy-user", NotificationField::kText, false, 0, nullptr},
    {"proxy-password-file", NotificationField::kText, false, 0, nullptr},
    {"proxy-password-env", NotificationField::kText, false, 0, nullptr},
    {"timeout", NotificationField::kNumber, false, 86400, nullptr},
    {"message", NotificationField::kText, true, 0, nullptr},
};

// Gives the position of the word in the list, so the order of the words is their meaning. The
// count is passed by hand: a word added to an array is found only once the count in the call grows
// too.
int Index(const std::string& word, const char* const* words, int count, int fallback) {
  for (int i = 0; i < count; ++i)
    if (word == words[i]) return i;
  return fallback;
}

// Names the target without the sender or any password, for example "im:icq:12345".
std::string Destination(const CNotification& n) { return "im:" + n.Text("network") + ":" + n.Text("to"); }

int Deliver(const CNotification& n, const DeliveryContext&, DeliveryOutcome* outcome) {
  std::string password, proxyPassword, error;
  // Either secret failing ends the delivery before anything is sent. The comma expression stores
  // the reason in the outcome and returns the account error.
  if (!n.Secret("password", &password, &error) || !n.Secret("proxy-password", &proxyPassword, &error))
    return outcome->detail = error, ORV_IM_BAD_ACCOUNT;
  // The table's words in the order of IM_TYPE, MUL_TYPE and PROXY_TYPE.
  const char* const kNetworks[] = {"msn", "icq", "aim"};
  const char* const kCharsets[] = {"ascii", "gbk", "big5", "shift_jis", "korean"};
  // The empty first entry keeps position 0 for no proxy and moves the real words up by one:
  // "socks4" gives 1, "socks5" 2 and "http" 3.
  const char* const kProxies[] = {"", "socks4", "socks5", "http"};
  // Named strings keep the pointers from c_str() valid until the send call returns.
  const std::string from = n.Text("from"), to = n.Text("to"), text = n.Text("message"), server = n.Text("server");
  const std::string proxyHost = n.Text("proxy-host"), proxyUser = n.Text("proxy-user");
  // Absent numbers become port 0 and a timeout of 30, and an empty server is passed as a null
  // pointer. The port casts fit the 65535 the table gives for both port fields.
  const int rc = SendInstantMessageEx(Index(n.Text("network"), kNetworks, 3, IM_MSN), from.c_str(), password.c_str(),
                                      to.c_str(), text.c_str(), Index(n.Text("proxy"), kProxies, 4, PROXY_NONE),
                                      proxyHost.c_str(), static_cast<unsigned short>(n.Number("proxy-port", 0)),
                                      proxyUser.c_str(), proxyPassword.c_str(),
                                      Index(n.Text("charset"), kCharsets, 5, MUL_US_ASCII), 0,
                                      static_cast<int>(n.Number("timeout", 30)), server.empty() ? nullptr : server.c_str(),
                                      static_cast<unsigned short>(n.Number("port", 0)));
  // A message cut to the network's limit still went out.
  return rc == ORV_IM_MESSAGE_CUT ? 0 : rc;
}

}  // namespace

const NotificationChannel& ImNotificationChannel() {
  // The field count is computed from the table, so a new row needs no change here.
  static const NotificationChannel channel = {"im", kFields, sizeof kFields / sizeof kFields[0], Destination, Deliver,
                                              ORV_IM_BAD_ACCOUNT};
  return channel;
}
