// The records a remote event source sends: RFC 5424 with the event's structured data,
// or the older BSD form of RFC 3164, and the octet-counting frame of RFC 6587 section
// 3.4.1 that TCP and TLS (RFC 5425 section 4.3) carry them in.
//
//   <PRI>1 TIMESTAMP HOSTNAME APP-NAME PROCID MSGID SD MSG              (RFC 5424)
//   SD = [orvnotify@PEN category="3" id="3221553652" source="My App"]
//   <PRI>Mmm dd hh:mm:ss HOSTNAME TAG[PID]: MSG                          (RFC 3164)
//   MSG-LEN SP SYSLOG-MSG                                                (RFC 6587)
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

#include "frame/EnterpriseNumber.hpp"

namespace eventlog {

// The private enterprise number of the SD-ID.
constexpr unsigned long kEnterpriseNumber = orv::kEnterpriseNumber;

// RFC 5424 header field limits.
constexpr size_t kMaxAppName = 48;
constexpr size_t kMaxHostName = 255;
// RFC 3164 section 4.1.3: a TAG of at most 32 characters.
constexpr size_t kMaxBsdTag = 32;

struct SyslogRecord {
  int facility = 1;
  int level = 6;
  std::string source;  // the event source as given: APP-NAME (made fit) and the source param
  unsigned category = 0;
  uint32_t eventId = 0;
  std::string message;
  std::string hostName;  // printable ASCII, or "-"
  long pid = 0;
  timespec time{};  // UTC
};

// The record's fields of this process and this moment: host name, process id, time.
void StampRecord(SyslogRecord* record);

std::string FormatRfc5424(const SyslogRecord& record);
std::string FormatRfc3164(const SyslogRecord& record);
// The SD-ELEMENT "[orvnotify@PEN category=... id=... source=...]".
std::string StructuredData(const SyslogRecord& record);
// A PARAM-VALUE's characters with '"', '\' and ']' escaped (RFC 5424 section 6.3.3),
// without the quotes around it.
std::string EscapeParamValue(const std::string& value);
// Printable ASCII without space (RFC 5424 PRINTUSASCII), '_' for anything else, at most
// max characters; "-" (the NILVALUE) when nothing is left.
std::string PrintableField(const std::string& text, size_t max);
// "MSG-LEN SP" before the record.
std::string OctetCounted(const std::string& record);
// record cut to at most max bytes, not inside a UTF-8 sequence.
std::string CutRecord(const std::string& record, size_t max);

}  // namespace eventlog
