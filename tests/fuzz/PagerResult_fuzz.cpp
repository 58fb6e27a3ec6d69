// Fuzz target: the modem's result lines. The input is cut into lines the way the serial
// reader cuts them (CR, LF and NUL end a line; at most 127 characters) and each line is
// judged; every answer is a result index or "skip".
#include <cstddef>
#include <cstdint>
#include <string>

#include "source/notify/pager/PagerModem.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string line;
  for (size_t i = 0; i <= size; ++i) {
    bool end = i == size || data[i] == '\r' || data[i] == '\n' || data[i] == '\0' ||
               line.size() == pager_limits::kLineBuffer - 1;
    if (!end) {
      line += static_cast<char>(data[i]);
      continue;
    }
    int result = ModemResultOfLine(line.c_str());
    if (result < -1 || result > kModemUnexpected) __builtin_trap();
    if (!line.empty() && line[0] >= '0' && line[0] <= '9' && result < 0) __builtin_trap();
    line.clear();
    if (i < size && data[i] != '\r' && data[i] != '\n' && data[i] != '\0') line += static_cast<char>(data[i]);
  }
  return 0;
}
