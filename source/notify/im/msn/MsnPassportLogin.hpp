// The Passport 1.4 login over HTTPS, through the library's HTTP client: one GET of
// /login2.srf with the Authorization value, at most one redirect (to another https
// address), and the ticket from the 200 answer's Authentication-Info. The peer is
// verified in the handshake like every TLS peer of the library.
#pragma once

#include <string>

#include "source/util/net/Deadline.hpp"
#include "source/util/net/ProxySettings.hpp"

namespace msn {

// 0 with the ticket, or an instant-message code: -7000011 the request failed or its answer
// was not read whole, -7000052 the TLS handshake failed or the certificate was refused,
// -7000029 an unrecognised answer or a redirect elsewhere than https, -7000032 refused (a
// status other than 200 or 302, no ticket, a second redirect).
// Every wait, the redirect's included, ends by deadline. The Authorization value is wiped
// after use; neither it nor the ticket is traced.
int PassportLogin(const std::string& passportHost, const std::string& authorization, const net::ProxySettings& proxy,
                  const Deadline& deadline, std::string& ticket);

}  // namespace msn
