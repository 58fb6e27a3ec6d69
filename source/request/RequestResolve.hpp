// From what a caller names to a checked request: a destination URL, the name of a
// configured destination, or a channel with its keys, plus a notification's title and
// body and any further keys.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

#include "source/request/Request.hpp"

struct ResolvedRequest {
  CRequest request;
  std::string label;  // what a listing shows: the name, or the URL with its password masked
};

// request: {"dest": URL-or-name, "title", "body", keys...} or {"channel": NAME, keys...}.
// Keys fill in what the URL and the config entry leave open; one that contradicts them
// is ORV_DEST_CONFLICT. 0 or an ORV_DEST_* code with one line in *error.
int ResolveRequest(const nlohmann::json& request, const std::string& configFile, ResolvedRequest* out,
                   std::string* error, CRequest::KeyStyle style = CRequest::KeyStyle::kKey);

// Puts a notification's title and body where the channel takes them: the title field and
// the body field, or, for a channel without a title, the title as the body's first line.
int ApplyMessage(const std::string& title, const std::string& body, CRequest* request, std::string* error);
