// Fuzz target: challenge parsing: Digest parameters and the NTLM type 2 message (with its
// target information, answered in NTLMv2), reached through the authenticators as a 401
// response would.
#include <cstddef>
#include <cstdint>
#include <string>

#include "source/util/http/HttpAuthDigest.hpp"
#include "source/util/http/HttpAuthNTLM.hpp"
#include "source/util/http/NtlmChallenge.hpp"
#include "source/util/http/NtlmV2.hpp"
#include "source/util/http/HttpRequest.hpp"
#include "source/util/http/HttpResponse.hpp"
#include "tests/support/MemoryByteSource.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string challenge(reinterpret_cast<const char*>(data), size);
  challenge = challenge.c_str();
  DigestChallenge parsed;
  OrvDigestAuthenticator::parseChallenge(challenge.c_str(), parsed);
  // The type 2 message as version 1 reads it, and with its target information, answered
  // in NTLMv2.
  ntlm::Challenge type2;
  ntlm::ParseChallenge(data, size, false, &type2);
  if (ntlm::ParseChallenge(data, size, true, &type2)) ntlm::v2::AuthenticateMessage("DOM", "user", "", "pass", type2);
  for (const char* scheme : {"Digest ", "NTLM "}) {
    orvtest::MemoryByteSource source("HTTP/1.1 401 No\r\nWWW-Authenticate: " + std::string(scheme) + challenge +
                                     "\r\nContent-Length: 0\r\n\r\n");
    CHttpResponse response;
    if (!response.readFrom(source, "fuzz")) continue;
    CHttpRequest request;
    request.setURL("http://srv/p");
    OrvDigestAuthenticator digest;
    OrvNTLMAuthenticator ntlm;
    digest.authenticate(request, response, "user", "pass");
    ntlm.authenticate(request, response, "DOM\\user", "pass");
    (void)request.toText();
  }
  return 0;
}
