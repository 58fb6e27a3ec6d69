// The NTLM scheme's two legs over HTTP: the user name split into domain and account, the
// version chosen, the messages Base64-encoded after the scheme word.
#include "source/util/http/HttpAuthNTLM.hpp"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "source/util/http/HttpRequest.hpp"
#include "source/util/http/HttpResponse.hpp"
#include "source/util/http/NtlmChallenge.hpp"
#include "source/util/http/NtlmV1.hpp"
#include "source/util/http/NtlmV2.hpp"
#include "source/util/http/NtlmWire.hpp"
#include "source/util/text/Base64.hpp"

namespace {
constexpr size_t kMaxChallengeMessage = 4096;  // a type 2 message, decoded
}  // namespace

bool OrvNTLMAuthenticator::VersionOneRequested() {
  const char* v1 = std::getenv("ORVNOTIFY_NTLM_V1");
  return v1 != nullptr && std::strcmp(v1, "1") == 0;
}

int OrvNTLMAuthenticator::authenticate(CHttpRequest& request, const CHttpResponse& response, const char* user,
                                       const char* password) {
  if (!response.isComplete()) return AUTH_CANNOT;
  const char* challengeName = nullptr;
  const char* answerName = nullptr;
  if (!fieldNames(response, challengeName, answerName)) return AUTH_DONE;
  CByteString challenge;
  if (!findChallenge(response, challengeName, challenge) || user == nullptr || password == nullptr) return AUTH_CANNOT;
  std::string name(user), domain("domain"), account(user);
  size_t backslash = name.find('\\');
  if (backslash != std::string::npos) {
    domain = name.substr(0, backslash);
    account = name.substr(backslash + 1);
  }
  const std::string workstation;
  CByteString data = challenge.Mid(4);
  data.Trim();
  std::string message;
  int result;
  const bool v1 = VersionOneRequested();
  if (data.IsEmpty()) {
    message = Base64Of(v1 ? ntlm::v1::NegotiateMessage(domain, workstation) : ntlm::v2::NegotiateMessage());
    result = AUTH_CONTINUE;
  } else {
    // A challenge message larger than this is refused rather than read in part.
    std::vector<unsigned char> decoded(kMaxChallengeMessage);
    int n = Base64Decode(data, decoded.data(), data.GetLength(), static_cast<int>(decoded.size()));
    ntlm::Challenge parsed;
    // Version 1 reads no target information, so none can fail its login.
    if (n < 0 || !ntlm::ParseChallenge(decoded.data(), static_cast<size_t>(n), !v1, &parsed)) return AUTH_CANNOT;
    // NTOWFv2 hashes the domain as written, and callers may have lower-cased the whole
    // login (the web channel does): the NetBIOS form, upper case, is what servers store.
    message = Base64Of(v1 ? ntlm::v1::AuthenticateMessage(domain, account, workstation, password,
                                                          parsed.serverChallenge)
                          : ntlm::v2::AuthenticateMessage(ntlm::Upper(domain), account, workstation, password,
                                                          parsed));
    result = AUTH_DONE;
  }
  if (message.empty()) return AUTH_CANNOT;
  CByteString value("NTLM ");
  value += message.c_str();
  if (!request.setHeader(answerName, value)) return AUTH_CANNOT;
  return result;
}
