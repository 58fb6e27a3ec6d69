/*
 * Gathers a request's header fields at delivery time, turning file and variable references into
 * finished "Name: value" lines. The inline lines come first, then files, then variables, and one
 * last pass checks them all. On failure *lines may hold a partial list and must not be used.
 */
#include "source/request/RequestHeaders.hpp"

#include <cstdlib>
#include <fstream>

namespace {

// "Name: rest" split at its first ':'; false without one.
bool Split(const std::string& item, std::string* name, std::string* rest) {
  const size_t colon = item.find(':');
  // Refuses an empty name as well as a missing colon. "X-Key:  /run/key" gives "X-Key" and
  // "/run/key"; "X-Key:" fails below because nothing follows.
  if (colon == std::string::npos || colon == 0) return false;
  *name = item.substr(0, colon);
  const size_t start = item.find_first_not_of(' ', colon + 1);
  *rest = start == std::string::npos ? "" : item.substr(start);
  return !rest->empty();
}

}  // namespace

bool RequestHeaderLines(const CRequest& request, std::vector<std::string>* lines, std::string* error) {
  *lines = request.List("header");
  std::string name, rest;
  for (const std::string& item : request.List("header_file")) {
    if (!Split(item, &name, &rest)) return *error = request.Spelling("header_file") + " takes 'NAME: FILE'", false;
    std::ifstream in(rest, std::ios::binary);
    std::string value;
    // getline fails on an empty file, so that is an error, while a blank first line gives an empty
    // value.
    if (!in || !std::getline(in, value)) return *error = "cannot read " + rest + " (" + request.Spelling("header_file") + ")", false;
    if (!value.empty() && value.back() == '\r') value.pop_back();
    name += ": ";
    lines->push_back(name + value);
  }
  for (const std::string& item : request.List("header_env")) {
    if (!Split(item, &name, &rest)) return *error = request.Spelling("header_env") + " takes 'NAME: VARIABLE'", false;
    const char* value = std::getenv(rest.c_str());
    if (value == nullptr) return *error = "the environment variable " + rest + " is not set", false;
    lines->push_back(name + ": " + value);
  }
  // Runs over the finished lines because a variable's value can hold line breaks, which would
  // start a further header field.
  for (const std::string& line : *lines)
    if (line.find_first_of("\r\n") != std::string::npos) return *error = "a header field is one line", false;
  return true;
}
