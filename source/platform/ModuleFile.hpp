// The file this library's code was loaded from: the shared object, or the program
// when the code is linked into it. It is also the library's own message file.
#pragma once

#include <string>

// "" when the system cannot say.
std::string OwnModulePath();
