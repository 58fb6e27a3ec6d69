// OrvAuthenticator: one HTTP authentication scheme (RFC 9110 section 11). On a 401 the
// challenge comes from "WWW-Authenticate" and the answer goes into "Authorization"; on a
// 407 from "Proxy-Authenticate" into "Proxy-Authorization". Only the first challenge
// field that names the scheme is read. Implementations keep no state between calls.
#pragma once

#include "source/util/text/ByteString.hpp"

class CHttpRequest;
class CHttpResponse;

class OrvAuthenticator {
 public:
  enum Result { AUTH_DONE = 0, AUTH_CONTINUE = 1, AUTH_CANNOT = 2 };

  explicit OrvAuthenticator(const char* scheme) : m_scheme(scheme) {}
  // 0: nothing needed, or a final answer set on the request; 1: an answer set and a
  // further challenge expected; 2: this scheme cannot answer the response.
  virtual int authenticate(CHttpRequest& request, const CHttpResponse& response, const char* user,
                           const char* password) = 0;
  virtual const CByteString& getScheme() const { return m_scheme; }
  virtual bool accepts(const CHttpResponse& response) const;
  virtual ~OrvAuthenticator();

  // The challenge and answer field names for the response's status; false for a status
  // other than 401 and 407.
  static bool fieldNames(const CHttpResponse& response, const char*& challenge, const char*& answer);
  // The first challenge field of that name whose value names this scheme. A server may
  // offer several schemes in separate fields (RFC 9110 11.6.1), "Negotiate" before "NTLM".
  bool findChallenge(const CHttpResponse& response, const char* fieldName, CByteString& value) const;

 private:
  CByteString m_scheme;
};
