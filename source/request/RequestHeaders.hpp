// The header fields of a request, whose values may be secrets (an API key, a token): the
// "header" lines as given, then one per "header_file" item ("Name: FILE", the value the
// first line of FILE) and per "header_env" item ("Name: VARIABLE", the variable's value),
// read when the request is delivered, so that the outbox keeps only the references.
#pragma once

#include <string>
#include <vector>

#include "source/request/Request.hpp"

// False with the reason when a file or a variable cannot be read.
bool RequestHeaderLines(const CRequest& request, std::vector<std::string>* lines, std::string* error);
