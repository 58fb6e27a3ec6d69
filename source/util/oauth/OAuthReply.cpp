// Token, error and device authorization responses, read with nlohmann-json.
#include "source/util/oauth/OAuthReply.hpp"

#include <nlohmann/json.hpp>

namespace oauth {
namespace {

std::string Text(const nlohmann::json& object, const char* name) {
  const auto it = object.find(name);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

long long Number(const nlohmann::json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end()) return -1;
  if (it->is_number_integer()) return it->get<long long>();
  if (it->is_number_float()) return static_cast<long long>(it->get<double>());
  if (!it->is_string()) return -1;
  const std::string digits = it->get<std::string>();
  if (digits.empty() || digits.size() > 12 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoll(digits);
}

// Whatever the endpoint wrote, a failure line holds printable text only.
std::string Printable(const std::string& text) {
  std::string out;
  for (char c : text) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
  return out;
}

}  // namespace

bool ParseTokenReply(const std::string& body, TokenReply* reply) {
  const nlohmann::json object = nlohmann::json::parse(body, nullptr, false);
  if (!object.is_object()) return false;
  reply->accessToken = Text(object, "access_token");
  reply->tokenType = Text(object, "token_type");
  reply->refreshToken = Text(object, "refresh_token");
  reply->expiresIn = Number(object, "expires_in");
  reply->error = Text(object, "error");
  reply->errorDescription = Text(object, "error_description");
  return true;
}

bool ParseDeviceAuthorization(const std::string& body, DeviceAuthorization* reply) {
  const nlohmann::json object = nlohmann::json::parse(body, nullptr, false);
  if (!object.is_object()) return false;
  reply->deviceCode = Text(object, "device_code");
  reply->userCode = Text(object, "user_code");
  reply->verificationUri = Text(object, "verification_uri");
  if (reply->verificationUri.empty()) reply->verificationUri = Text(object, "verification_url");
  reply->verificationUriComplete = Text(object, "verification_uri_complete");
  reply->expiresIn = Number(object, "expires_in");
  reply->interval = Number(object, "interval");
  return !reply->deviceCode.empty() && !reply->userCode.empty() && !reply->verificationUri.empty();
}

std::string ErrorText(const TokenReply& reply) {
  if (reply.errorDescription.empty()) return Printable(reply.error);
  return Printable(reply.error + ": " + reply.errorDescription);
}

}  // namespace oauth
