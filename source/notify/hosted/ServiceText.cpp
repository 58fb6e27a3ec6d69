/*
 * Renders JSON documents and notification text for requests, repairing malformed UTF-8 on the way.
 */
#include "source/notify/hosted/ServiceText.hpp"

#include "source/util/text/Utf8Text.hpp"

namespace hosted {

std::string JsonText(const Json& document) {
  // Without the replace handler, dump throws on invalid UTF-8, losing the whole notification.
  return document.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string TitleAndBody(const Notification& notification) {
  if (notification.title.empty()) return utf8::WellFormed(notification.body);
  if (notification.body.empty()) return utf8::WellFormed(notification.title);
  return utf8::WellFormed(notification.title + "\n" + notification.body);
}

}  // namespace hosted
