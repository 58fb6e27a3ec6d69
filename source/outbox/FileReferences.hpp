// File references in a request (a secret's NAME_file, "post_file", "cacert", "html") are
// read by the worker, which may run in another directory and much later: at submit time
// each is made absolute and must be readable, so that a wrong path is a refusal now
// rather than a dead item tomorrow.
#pragma once

#include <string>

#include "source/request/Request.hpp"

// Rewrites every file reference of request as an absolute path. 0, or
// ORV_OUTBOX_BAD_PAYLOAD with the reason in *error when a file cannot be read.
int AnchorFileReferences(CRequest* request, std::string* error);
