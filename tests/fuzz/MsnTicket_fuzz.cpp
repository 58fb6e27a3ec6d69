// Fuzz target: Passport Authentication-Info values through the status and ticket readers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "source/notify/im/msn/MsnPassport.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string info(reinterpret_cast<const char*>(data), size);
  char status = 0;
  msn::PassportStatus(info, status);
  std::string ticket;
  if (msn::ExtractTicket(info, ticket)) {
    if (ticket.empty() || ticket.compare(0, 2, "t=") != 0 || ticket.find("',ru=http:") != std::string::npos)
      __builtin_trap();
  }
  return 0;
}
