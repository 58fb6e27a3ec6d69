// HMAC-SHA256 (RFC 2104 with SHA-256, FIPS 180-4), by OpenSSL. Safe on any thread.
#pragma once

#include <string>

// The 32-byte MAC of text under key.
std::string HmacSha256(const std::string& key, const std::string& text);
