// The value file of a registry key, a sequence of records:
//
//   +------+-----+---------+-----+---------+----+------+------+----+
//   | type | ' ' | namelen | ' ' | datalen | \n | name | data | \n |
//   +------+-----+---------+-----+---------+----+------+------+----+
//
// type is 's' (string, data are its bytes) or 'd' (32-bit number, data its decimal
// digits); the lengths are decimal byte counts of at most nine digits.
#pragma once

#include <map>
#include <string>

namespace registryvalues {

struct Value {
  char type = 's';
  std::string data;
  bool operator==(const Value& o) const { return type == o.type && data == o.data; }
};
using ValueMap = std::map<std::string, Value>;

// False for a file that is not a sequence of whole records (*values then holds the
// records before the fault).
bool ParseValues(const std::string& bytes, ValueMap* values);
std::string SerializeValues(const ValueMap& values);

}  // namespace registryvalues
