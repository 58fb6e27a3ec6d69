/*
 * Judges an HTTP answer in two stages. The status is checked against the rules and, where they
 * name a success field, that field must hold the expected value; an answer passing both is
 * delivered. Otherwise the error text is gathered from the body, cleaned to one line, and a wait
 * is sought in the body, then in the header value. The JSON document is parsed once and serves
 * each lookup, and no state outlives the call.
 */
#include "source/notify/hosted/AnswerReader.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "source/util/http/RetryAfter.hpp"
#include "source/util/text/Utf8Text.hpp"

namespace hosted {

namespace {

using Json = nlohmann::json;

// The result points into document, so it holds only as long as document does. A null pointer text,
// a malformed one, a missing member and a root that is not an object (arrays and failed parses
// included) give null.
const Json* At(const Json& document, const char* pointer) {
  if (pointer == nullptr || !document.is_object()) return nullptr;
  try {
    const Json::json_pointer path(pointer);
    if (!document.contains(path)) return nullptr;
    return &document.at(path);
  } catch (const Json::exception&) {
    return nullptr;
  }
}

// Arrays are flattened recursively and their empty parts skipped: ["a", null, "b"] gives "a; b".
// Numbers, booleans and objects come out as compact JSON, where the replace handler keeps
// ill-formed UTF-8 from throwing.
std::string TextOf(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_array()) {
    std::string joined;
    for (const Json& item : value) {
      const std::string part = TextOf(item);
      if (part.empty()) continue;
      if (!joined.empty()) joined += "; ";
      joined += part;
    }
    return joined;
  }
  if (value.is_null()) return std::string();
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Zeros in okStatus are unused slots. A single real entry switches the 2xx default off: with 204
// alone listed, 200 is refused.
bool StatusAccepted(const AnswerRules& rules, int status) {
  bool listed = false;
  for (int ok : rules.okStatus) {
    if (ok == 0) continue;
    listed = true;
    if (ok == status) return true;
  }
  return !listed && status >= 200 && status <= 299;
}

}  // namespace

std::string OneLine(const std::string& text) {
  std::string line;
  for (char c : utf8::WellFormed(text)) {
    const bool blank = static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == ' ';
    if (blank) {
      // A blank is added only after a non-blank, which drops leading blanks and merges runs: "\r\n
      // a\t\tb" becomes "a b".
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else {
      line += c;
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return utf8::Cut(line, kMaxErrorText, utf8::Unit::kCodePoints);
}

AnswerVerdict ReadAnswer(const AnswerRules& rules, int status, const std::string& body,
                         const std::string& retryAfter, std::time_t now) {
  AnswerVerdict verdict;
  // Only a body that can be JSON is parsed ("ok" and the like are plain text).
  const size_t first = body.find_first_not_of(" \t\r\n");
  const bool maybeJson = first != std::string::npos && (body[first] == '{' || body[first] == '[');
  // Parsing without exceptions gives a discarded value on bad JSON, in which At finds nothing, as
  // in the null document used for plain text.
  const Json document = maybeJson ? Json::parse(body, nullptr, false) : Json();
  if (StatusAccepted(rules, status)) {
    const Json* field = At(document, rules.okField);
    // okValue is itself JSON text, so the comparison is typed: true does not match "true". A
    // success field missing from the body means not delivered, even with status 200.
    if (rules.okField == nullptr ||
        (field != nullptr && *field == Json::parse(rules.okValue, nullptr, false))) {
      verdict.delivered = true;
      return verdict;
    }
  }
  std::string error;
  for (const char* name : rules.errorFields) {
    const Json* field = At(document, name);
    if (field == nullptr) continue;
    const std::string part = TextOf(*field);
    if (part.empty()) continue;
    if (!error.empty()) error += ": ";
    error += part;
  }
  if (error.empty()) error = body;
  verdict.error = OneLine(error);
  if (verdict.error.empty()) verdict.error = "HTTP " + std::to_string(status);
  const Json* wait = At(document, rules.retryField);
  if (wait != nullptr && wait->is_number() && *wait >= 0) {
    // Rounding up avoids retrying early: 1500 with a unit of 0.001 gives 2 seconds. The limit is
    // applied while still a double, since converting an out-of-range double to an integer is
    // undefined.
    const double seconds = std::ceil(wait->get<double>() * rules.retryUnitS);
    verdict.retryAfterS = seconds > static_cast<double>(http::kMaxRetryAfterS)
                              ? http::kMaxRetryAfterS
                              : static_cast<long long>(seconds);
  } else if (!retryAfter.empty()) {
    verdict.retryAfterS = http::RetryAfterSeconds(retryAfter, now);
  }
  return verdict;
}

}  // namespace hosted
