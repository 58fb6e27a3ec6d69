// File references in a notification ("password-file", "proxy-password-file",
// "post-file") are read by the worker, which may run in another directory and much later:
// at submit time each is made absolute and must be readable, so that a wrong path is a
// refusal now rather than a dead item tomorrow.
#pragma once

#include <string>

// Rewrites payload (a JSON object) with every "*-file" field absolute. 0, or
// ORV_OUTBOX_BAD_PAYLOAD with the reason in *error when a file cannot be read.
int AnchorFileReferences(std::string* payload, std::string* error);
