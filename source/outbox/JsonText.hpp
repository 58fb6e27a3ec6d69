// JSON values written back as text (RFC 8259), for notifications that the outbox
// rewrites before it keeps them.
#pragma once

#include <string>

#include "source/outbox/OutboxJson.hpp"

// text as a JSON string: quote, backslash and control characters escaped.
std::string JsonQuoted(const std::string& text);
// value as compact JSON; numbers keep their literal text.
std::string JsonText(const CJsonValue& value);
