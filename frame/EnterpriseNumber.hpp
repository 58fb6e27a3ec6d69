// The IANA private enterprise number under which the library names its own things: the
// syslog SD-ID orvnotify@PEN and the SNMP MIB under enterprises.PEN. A build setting
// (ORVNOTIFY_PEN); 32473 is the number RFC 5612 reserves for documentation.
#pragma once

#ifndef ORVNOTIFY_PEN
#error "ORVNOTIFY_PEN comes from the build (CMakeLists.txt)"
#endif

namespace orv {
constexpr unsigned long kEnterpriseNumber = ORVNOTIFY_PEN;
}  // namespace orv
