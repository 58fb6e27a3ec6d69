// The client side of SMTP AUTH (RFC 4954) shared by both mail sessions: the login-name
// variants built from the EHLO reply's host names, the PLAIN message (RFC 4616) and the
// CRAM-MD5 answer (RFC 2195). Pure functions of their arguments; safe on any thread.
#pragma once

#include <string>

namespace smtp_auth {

// The login name of a variant: 0 the user name, 1 user "@" short host name, 2 user "@"
// full host name. False (and name untouched) when that host name is empty or the
// variant is above 2.
bool LoginName(const std::string& user, const std::string& shortHost, const std::string& fullHost, int variant,
               std::string* name);

// The argument of "AUTH PLAIN": base64(authorization NUL authentication NUL password).
std::string PlainArgument(const std::string& authorization, const std::string& authentication,
                          const std::string& password);

// The challenge of a 334 reply, decoded from its base64 text (bytes outside the alphabet
// are skipped; the result is never longer than the text allows).
std::string DecodeChallenge(const std::string& base64);

// The line answering a challenge: base64(login " " HMAC-MD5(password, challenge) as 32
// lower-case hex digits).
std::string CramMd5Answer(const std::string& login, const std::string& password, const std::string& challenge);

}  // namespace smtp_auth
