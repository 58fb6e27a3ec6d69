// JSON webhooks of one's own: json://host[:port]/PATH (http) and jsons:// (https) post a
// JSON document (or a template's text), signed as Standard Webhooks define when a secret
// is given.
#pragma once

#include "source/notify/hosted/ServiceFactory.hpp"

namespace hosted {
extern const ServiceMaker MakeJsonWebhookService;
}  // namespace hosted
