// The text forms of field values, shared by every reader of a request: the checks of a
// value against its row, the normal form kept (flags as "1"/"0", numbers in decimal),
// UTF-8, a bounded JSON parse and "key=value&..." presets.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

#include "source/request/RequestField.hpp"

class CRequest;

namespace request_text {

// The longest value of a text without a max of its own (above the outbox's item limit,
// which answers with its own code), and the deepest JSON nesting a request is read with
// (a request is flat; a bound keeps a hostile one off the stack).
constexpr size_t kMaxTextBytes = 64u * 1024 * 1024;
constexpr int kMaxJsonDepth = 8;

// False with the reason ("takes 0..65535", "takes one of a|b") for a value the row refuses.
bool CheckValue(const RequestField& field, const std::string& value, std::string* reason);
// The value as the request keeps it ("yes" -> "1" for a flag, "0x1F" -> "31" for a number).
std::string Normal(const RequestField& field, const std::string& value);
// A number in decimal or 0x hex up to max.
bool ParseNumber(const std::string& text, unsigned long max, unsigned long* value);
// A flag's words: 1/0, true/false, yes/no, on/off.
bool ParseFlag(const std::string& text, bool* value);

bool IsUtf8(const std::string& text);

// One JSON text (RFC 8259) nested at most kMaxJsonDepth deep; false with the reason
// ("syntax error at byte 12") otherwise.
bool ParseJson(const std::string& text, nlohmann::json* out, std::string* error);

// Sets each "key=value" of presets ("version=2c&inform=1"); 0 or the refusal's code.
int ApplyPresets(const char* presets, CRequest* request, std::string* error);

}  // namespace request_text
