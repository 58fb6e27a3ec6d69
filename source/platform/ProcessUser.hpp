// The user the process runs as, standing in for the security identifier of its token.
#pragma once

#include <string>

struct ProcessUser {
  unsigned long uid = 0;
  std::string name;  // "" when the user database has no entry for uid
};

ProcessUser CurrentProcessUser();
