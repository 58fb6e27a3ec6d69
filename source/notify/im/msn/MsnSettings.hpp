// Where the MSN sender logs in to Passport and how it identifies itself, from the
// environment (the dispatch server is the channel's, ORVNOTIFY_MSN_SERVER):
//   ORVNOTIFY_MSN_PASSPORT_HOST  Passport login server, host[:port] (HTTPS)
//   ORVNOTIFY_MSN_SERVICE_HOST   messaging service named inside the Passport request
//   ORVNOTIFY_MSN_CLIENT_ID      client id of the challenge answer
//   ORVNOTIFY_MSN_CLIENT_KEY     client key of the challenge answer (16 upper-case letters/digits)
// A malformed value is ignored with a level-2 trace, and the default stands.
#pragma once

#include <string>

namespace msn {

struct Settings {
  std::string passportHost;  // host[:port] as written into the https URL
  std::string serviceHost;
  std::string clientId;
  std::string clientKey;
};

// Read once per call: the values are small, and tests change them between calls.
Settings ReadSettings();

}  // namespace msn
