// Reading a hosted service's answer by its AnswerRules: delivered or not, the service's
// own error text, and the wait it asks for. Stateless; safe on any thread.
#pragma once

#include <ctime>
#include <string>

#include "source/notify/hosted/HostedService.hpp"

namespace hosted {

struct AnswerVerdict {
  bool delivered = false;
  std::string error;           // one line, bounded; "" when delivered
  long long retryAfterS = -1;  // the wait asked for (body field, else Retry-After), -1 none
};

// retryAfter: the Retry-After field's value ("" when absent).
AnswerVerdict ReadAnswer(const AnswerRules& rules, int status, const std::string& body,
                         const std::string& retryAfter, std::time_t now);

// text as one line of at most kMaxErrorText characters: controls and line breaks become
// blanks, runs of blanks one, ill-formed UTF-8 replaced, a longer text cut with a mark.
std::string OneLine(const std::string& text);
constexpr size_t kMaxErrorText = 300;

}  // namespace hosted
