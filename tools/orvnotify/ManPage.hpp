// The manual page's source with its option lists and URL table filled in (ManPage.cpp).
#pragma once

namespace cli {

// Writes the template with its markers replaced to standard output; 0, or 1 when the
// template cannot be read or names an unknown command.
int PrintManPage(const char* templatePath);

}  // namespace cli
