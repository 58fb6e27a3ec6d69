// OrvDigestAuthenticator: the "Digest" scheme with MD5 (RFC 2069; with qop=auth, RFC 2617
// 3.2.2, when the challenge offers it, as current servers demand).
#pragma once

#include "source/util/http/HttpAuthenticator.hpp"

struct DigestChallenge {
  CByteString realm;
  CByteString opaque;
  CByteString nonce;
  CByteString qop;
  bool hasOpaque = false;
  bool hasQop = false;
};

class OrvDigestAuthenticator : public OrvAuthenticator {
 public:
  OrvDigestAuthenticator() : OrvAuthenticator("Digest") {}
  int authenticate(CHttpRequest& request, const CHttpResponse& response, const char* user,
                   const char* password) override;
  virtual int makeCredentials(const char* challenge, const char* user, const char* password, const char* method,
                              const char* uri, CByteString& credentials, int unused);

  // The parameters after the scheme word; false when a known one is malformed.
  static bool parseChallenge(const char* challenge, DigestChallenge& out);
  // The client nonce of the qop=auth form; tests fix it.
  void setClientNonce(const char* cnonce) { m_fixedCnonce = cnonce; }

 private:
  CByteString m_fixedCnonce;
};
