// One POST of an application/x-www-form-urlencoded form to an OAuth2 endpoint (RFC 6749
// 3.2, RFC 8628 3.1) through the library's web transport: TLS verified for https, the
// client's proxy, every wait within the client's time-out and the whole call within the
// caller's Deadline. The client authenticates with client_secret_basic (RFC 6749 2.3.1)
// when it has a secret, else it sends client_id in the form. The form is withheld from
// the trace. Safe on any thread (each call has its own connection).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "source/util/net/Deadline.hpp"
#include "source/util/oauth/OAuthReply.hpp"
#include "source/util/oauth/OAuthTypes.hpp"

namespace oauth {

using Form = std::vector<std::pair<std::string, std::string>>;

// Posts form to url; on an answer (any status) fills status and body and returns kOk.
Status PostForm(const Client& client, const std::string& url, const Form& form, const Deadline& deadline,
                int* httpStatus, std::string* body, Failure* failure);

// PostForm to the token endpoint, then judges the answer as a token response: kOk with
// an access token, kRefused with the endpoint's error (reply->error set), kBadReply.
Status RequestToken(const Client& client, const Form& form, const Deadline& deadline, TokenReply* reply,
                    Failure* failure);

}  // namespace oauth
