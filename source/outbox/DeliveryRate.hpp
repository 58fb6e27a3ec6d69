// A destination's rate ("N/s", a config key): the least time between the end of one
// delivery to it and the start of the next.
#pragma once

#include <string>

// The spacing in milliseconds of rate ("" none: 0). false when rate is not "N/s" with N
// a whole number from 1 to 1000.
bool DeliverySpacingMs(const std::string& rate, long long* spacingMs);
