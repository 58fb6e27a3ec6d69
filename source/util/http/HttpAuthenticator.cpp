// OrvAuthenticator: the scheme test shared by every scheme.
#include "source/util/http/HttpAuthenticator.hpp"

#include <cstring>

#include "source/util/http/HttpResponse.hpp"
#include "source/util/text/TextHelpers.hpp"

// Decides whether an authentication scheme can answer a response. The accepts method gets the
// header field names for the status from fieldNames, then has findChallenge search the response
// for a field whose value starts with the scheme name.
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
  // Other statuses ask for no credentials, so a complete response is accepted without a challenge.
  if (!fieldNames(response, challenge, answer)) return true;
  CByteString value;
  return findChallenge(response, challenge, value);
}

bool OrvAuthenticator::findChallenge(const CHttpResponse& response, const char* fieldName, CByteString& value) const {
  size_t nameLength = strlen(fieldName);
  size_t schemeLength = static_cast<size_t>(m_scheme.GetLength());
  for (int i = 0; i < response.headerCount(); ++i) {
    // The lengths must agree first, since StrNICmp compares only nameLength characters and would
    // accept a longer name with the same start.
    const CByteString& name = response.headerName(i);
    if (static_cast<size_t>(name.GetLength()) != nameLength || StrNICmp(name, fieldName, nameLength) != 0) continue;
    const CByteString& v = response.headerValue(i);
    if (StrNICmp(v, m_scheme, schemeLength) == 0) {
      value = v;
      return true;
    }
  }
  return false;
}
