// The pieces of the Passport 1.4 login that are plain text: the Authorization value of
// the login request and the ticket taken from the Authentication-Info answer.
#pragma once

#include <string>

namespace msn {

// "Passport1.4 OrgVerb=GET,OrgURL=http%3A%2F%2F<service host, '.' as %2E>,
//  sign-in=<account, '@' as %40>,pwd=<password>,<challenge>"
std::string PassportAuthorization(const std::string& serviceHost, const std::string& account,
                                  const std::string& password, const std::string& challenge);

// The ticket of a 200 answer: from "t=" after "from-PP='" up to the first "',ru=http:"
// behind it. False when either marker is missing or the ticket is empty.
bool ExtractTicket(const std::string& authenticationInfo, std::string& ticket);

// The character after "da-status=", or false when the marker is missing.
bool PassportStatus(const std::string& authenticationInfo, char& status);

}  // namespace msn
