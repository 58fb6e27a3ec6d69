// Texts every hosted service builds its request from. Stateless; safe on any thread.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "source/notify/hosted/Notification.hpp"

namespace hosted {

using Json = nlohmann::json;

// The document as compact JSON text; strings are well-formed UTF-8 by then (Utf8Text).
std::string JsonText(const Json& document);

// The title, a line break and the body; either alone when the other is empty. Ill-formed
// UTF-8 replaced.
std::string TitleAndBody(const Notification& notification);

}  // namespace hosted
