// Retry-After (RFC 9110 10.2.3): either delta-seconds or an HTTP-date (IMF-fixdate, the
// obsolete RFC 850 and asctime forms too, 5.6.7). A peer's wish, read as a wait.
#pragma once

// The wait value asks for at nowMs (milliseconds since 1970), 0 for a date in the past
// or a value that is neither form; at most a day (a longer wish is taken as a day).
long long RetryAfterMs(const char* value, long long nowMs);
// Milliseconds since 1970 by the system clock.
long long WallClockMs();
