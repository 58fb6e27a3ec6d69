// OrvNTLMAuthenticator: the "NTLM" HTTP scheme: a negotiate message (type 1) to a bare
// challenge, an authenticate message (type 3) to the server's challenge message (type 2).
// The answer is NTLMv2 and LMv2 with extended session security (NtlmV2.hpp); NTLMv1
// (NtlmV1.hpp) only when ORVNOTIFY_NTLM_V1=1 asks for it, for old servers. Messages
// travel Base64-encoded. No state between calls.
#pragma once

#include "source/util/http/HttpAuthenticator.hpp"

class OrvNTLMAuthenticator : public OrvAuthenticator {
 public:
  OrvNTLMAuthenticator() : OrvAuthenticator("NTLM") {}
  int authenticate(CHttpRequest& request, const CHttpResponse& response, const char* user,
                   const char* password) override;

  // True when ORVNOTIFY_NTLM_V1=1.
  static bool VersionOneRequested();
};
