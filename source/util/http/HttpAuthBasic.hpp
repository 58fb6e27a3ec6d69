// OrvBasicAuthenticator: the "Basic" scheme (RFC 7617): Base64 of user ":" password.
#pragma once

#include "source/util/http/HttpAuthenticator.hpp"

class OrvBasicAuthenticator : public OrvAuthenticator {
 public:
  OrvBasicAuthenticator() : OrvAuthenticator("Basic") {}
  int authenticate(CHttpRequest& request, const CHttpResponse& response, const char* user,
                   const char* password) override;
  // The credentials after the scheme word; returns their length (0 = none).
  virtual int makeCredentials(const char* challenge, const char* user, const char* password, const char* method,
                              const char* uri, CByteString& credentials, int unused);
};

// Basic and Digest answer alike and differ in the URI and the credentials: this runs
// the shared steps with the scheme's own makeCredentials.
int AnswerSingleLeg(OrvAuthenticator& scheme, CHttpRequest& request, const CHttpResponse& response,
                    const char* user, const char* password, bool fullUri,
                    int (*make)(OrvAuthenticator&, const char*, const char*, const char*, const char*, const char*,
                                CByteString&));
