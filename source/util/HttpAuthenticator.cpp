// OrvAuthenticator: the scheme test shared by every scheme.
#include "source/util/HttpAuthenticator.hpp"

#include "source/util/HttpResponse.hpp"
#include "source/util/TextHelpers.hpp"

// Decides whether a response can be handled by this authenticator's scheme, by matching its
// challenge header against m_scheme.
OrvAuthenticator::~OrvAuthenticator() = default;

bool OrvAuthenticator::fieldNames(const CHttpResponse& response, const char*& challenge, const char*& answer) {
  if (response.getStatus() == 401) {
    challenge = "WWW-Authenticate";
    answer = "Authorization";
    return true;
  }
  if (response.getStatus() == 407) {
    challenge = "Proxy-Authenticate";
    answer = "Proxy-Authorization";
    return true;
  }
  return false;
}

bool OrvAuthenticator::accepts(const CHttpResponse& response) const {
  if (!response.isComplete()) return false;
  const char* challenge = nullptr;
  const char* answer = nullptr;
  // Statuses other than 401 and 407 carry no challenge to match, so they are accepted.
  if (!fieldNames(response, challenge, answer)) return true;
  CByteString value;
  if (!response.getHeader(challenge, value)) return false;
  // Only the scheme's length is compared, so parameters after it play no part.
  return StrNICmp(value, m_scheme, static_cast<size_t>(m_scheme.GetLength())) == 0;
}
