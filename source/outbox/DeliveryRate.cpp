#include "source/outbox/DeliveryRate.hpp"

#include <cctype>

bool DeliverySpacingMs(const std::string& rate, long long* spacingMs) {
  *spacingMs = 0;
  if (rate.empty()) return true;
  const size_t slash = rate.find('/');
  if (slash == 0 || slash == std::string::npos || rate.compare(slash, std::string::npos, "/s") != 0) return false;
  long long n = 0;
  for (size_t i = 0; i < slash; ++i) {
    if (std::isdigit(static_cast<unsigned char>(rate[i])) == 0) return false;
    n = n * 10 + (rate[i] - '0');
    if (n > 1000) return false;
  }
  if (n == 0) return false;
  // Rounded up: never closer than the rate allows.
  *spacingMs = (1000 + n - 1) / n;
  return true;
}
