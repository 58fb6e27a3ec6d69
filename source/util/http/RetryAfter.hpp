// Retry-After (RFC 9110 section 10.2.3): delay-seconds or an HTTP-date (section 5.6.7:
// IMF-fixdate, and the obsolete RFC 850 and asctime forms a recipient must accept).
// Stateless; safe on any thread.
#pragma once

#include <ctime>
#include <string>

namespace http {

// The wait the value asks for, in whole seconds from now (a date in the past gives 0),
// or -1 when the value is neither form. A delay beyond kMaxRetryAfterS is that cap.
long long RetryAfterSeconds(const std::string& value, std::time_t now);

// An HTTP-date as Unix seconds, or -1.
long long ParseHttpDate(const std::string& value);

constexpr long long kMaxRetryAfterS = 7 * 24 * 3600;

}  // namespace http
