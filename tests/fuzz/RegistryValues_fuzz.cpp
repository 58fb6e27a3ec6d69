// Fuzz target: the value file of a registry key. Whatever parses must write back to
// bytes that parse to the same values.
#include <cstddef>
#include <cstdint>
#include <string>

#include "source/platform/RegistryValues.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  registryvalues::ValueMap values;
  if (!registryvalues::ParseValues(bytes, &values)) return 0;
  registryvalues::ValueMap again;
  if (!registryvalues::ParseValues(registryvalues::SerializeValues(values), &again) || again != values)
    __builtin_trap();
  return 0;
}
