// File references in a request are read by the worker, which may run in another
// directory and much later: at submit time each is made absolute and must be readable,
// so that a wrong path is a refusal now rather than a dead item tomorrow. The rows say
// which fields name files (RequestField.hpp): a path (kFile: "cacert", "html", each
// "attach"), "Name: FILE" items (kNamedFiles) and "@FILE" values (kAtFile); a secret's
// NAME_file is one too. Standard input ("-") cannot be queued.
#pragma once

#include <string>

#include "source/request/Request.hpp"

// Rewrites every file reference of request as an absolute path. 0, or
// ORV_OUTBOX_BAD_PAYLOAD with the reason in *error when a file cannot be read.
int AnchorFileReferences(CRequest* request, std::string* error);
