// OrvBasicAuthenticator (RFC 7617) and the answer steps it shares with Digest.
#include "source/util/http/HttpAuthBasic.hpp"

#include <cstring>
#include <vector>

#include "source/util/text/Base64.hpp"
#include "source/util/http/HttpRequest.hpp"
#include "source/util/http/HttpResponse.hpp"

// Answers an authentication challenge in one step: finds the scheme's challenge in the response,
// works out method and uri, has the make callback build the credentials, and sets the answer field
// on the request. Basic supplies MakeBasic as that callback, which forwards to its
// makeCredentials. A credentials length of 0 means failure and becomes AUTH_CANNOT, with no field
// set.
int AnswerSingleLeg(OrvAuthenticator& scheme, CHttpRequest& request, const CHttpResponse& response,
                    const char* user, const char* password, bool fullUri,
                    int (*make)(OrvAuthenticator&, const char*, const char*, const char*, const char*, const char*,
                                CByteString&)) {
  if (!response.isComplete()) return OrvAuthenticator::AUTH_CANNOT;
  const char* challengeName = nullptr;
  const char* answerName = nullptr;
  // Without field names there is nothing to answer, so the request is left as it is and the result
  // is AUTH_DONE.
  if (!OrvAuthenticator::fieldNames(response, challengeName, answerName)) return OrvAuthenticator::AUTH_DONE;
  CByteString challenge;
  if (!scheme.findChallenge(response, challengeName, challenge)) return OrvAuthenticator::AUTH_CANNOT;
  const CURL& url = request.url();
  CByteString uri = fullUri ? url.getRequestURI() : url.getPath();
  CByteString method = request.getMethod();
  // This overrides both the request's own method and the fullUri choice; on port 443 the uri ends
  // in ":443".
  if (response.isForConnect()) {
    // The challenge answers the CONNECT: its target is the authority (RFC 9110 9.3.6).
    method = "CONNECT";
    uri = CURL::AuthorityHost(url.getHost());
    uri.AppendFormat(":%d", url.getPort());
  }
  CByteString credentials;
  if (make(scheme, challenge, user, password, method, uri, credentials) == 0)
    return OrvAuthenticator::AUTH_CANNOT;
  // setHeader refuses a value with CR or LF: such credentials are not sent at all.
  if (!request.setHeader(answerName, scheme.getScheme() + " " + credentials)) return OrvAuthenticator::AUTH_CANNOT;
  return OrvAuthenticator::AUTH_DONE;
}

namespace {
// The downcast holds because authenticate passes this function together with its own object.
int MakeBasic(OrvAuthenticator& scheme, const char* challenge, const char* user, const char* password,
              const char* method, const char* uri, CByteString& out) {
  return static_cast<OrvBasicAuthenticator&>(scheme).makeCredentials(challenge, user, password, method, uri, out, 0);
}
}  // namespace

// Challenge, method and uri are unnamed because Basic credentials depend on the login alone.
int OrvBasicAuthenticator::makeCredentials(const char*, const char* user, const char* password, const char*,
                                           const char*, CByteString& credentials, int) {
  if (user == nullptr || password == nullptr) return 0;
  CByteString plain;
  plain.Format("%s:%s", user, password);
  // The encoded size must be known before GetBuffer, since the encoder writes straight into that
  // buffer: "u:p" is 3 bytes and takes 4 characters.
  int n = Base64EncodedLength(plain.GetLength());
  Base64Encode(plain.GetString(), credentials.GetBuffer(n), plain.GetLength());
  credentials.ReleaseBuffer(n);
  // Must come after the encoding, which reads this buffer.
  memset(plain.GetBuffer(), 0, static_cast<size_t>(plain.GetLength()));  // no clear text left behind
  return credentials.GetLength();
}

int OrvBasicAuthenticator::authenticate(CHttpRequest& request, const CHttpResponse& response, const char* user,
                                        const char* password) {
  return AnswerSingleLeg(*this, request, response, user, password, false, MakeBasic);
}
