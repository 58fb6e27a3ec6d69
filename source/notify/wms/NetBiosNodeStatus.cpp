// NetBIOS node status request and response (RFC 1002 sections 4.2.17, 4.2.18).
//
//  request (50 bytes)                     response
//  0  transaction id                      0   the same 50 bytes (id, flags, counts,
//  2  flags: opcode<<11 | nm<<4 | rcode       name "*", type NBSTAT, class IN)
//  4  qd 1, an 0, ns 0, ar 0              50  time to live (0)
//  12 0x20, "*" encoded (32), 0x00        54  data length
//  46 type 0x0021, class 0x0001           56  name count N
//                                         57  N entries: name (15) suffix (1) flags (2)
//                                             then the statistics
#include "source/notify/wms/NetBiosNodeStatus.hpp"

#include <cstring>
#include <random>

#include "source/notify/wms/NetBiosName.hpp"
#include "source/notify/wms/WMSLimits.hpp"
#include "source/util/wire/WireReader.hpp"
#include "source/util/wire/WireWriter.hpp"

namespace netbios {

namespace {

using wire::WireReader;
using wire::WireWriter;

constexpr uint16_t kTypeNodeStatus = 0x0021;
constexpr uint16_t kClassInternet = 0x0001;
constexpr uint8_t kNameLengthByte = 0x20;
constexpr size_t kMinimumResponse = 55;
constexpr size_t kFixedResponsePart = 101;  // required before the name table's entries
constexpr size_t kEntryLength = 18;
constexpr size_t kEntryNameLength = 15;     // the suffix byte is not part of the name
constexpr uint16_t kSelectMask = 0x9C00;    // group, deregistering, conflict, active
constexpr uint16_t kUniqueActive = 0x0400;

// "*" followed by fifteen zero bytes in first-level encoding.
const uint8_t kWildcard[kEncodedNameLength + 1] = "CKAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";

}  // namespace

uint16_t CNodeStatusPacket::TransactionIdFor(time_t seconds) {
  std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(seconds));
  return static_cast<uint16_t>(generator() & 0x7FFF);
}

CNodeStatusPacket::CNodeStatusPacket(time_t now) : m_transactionId(TransactionIdFor(now)) {}

int CNodeStatusPacket::Format(uint8_t* out, size_t capacity) const {
  if (out == nullptr) return wms::kBadInput;
  WireWriter w(out, capacity);
  w.BE16(m_transactionId);
  w.BE16(static_cast<uint16_t>((m_opcode & 0x1F) << 11 | (m_nmFlags & 0x7F) << 4 | (m_rcode & 0x0F)));
  w.BE16(m_questionCount);
  w.BE16(m_answerCount);
  w.BE16(m_authorityCount);
  w.BE16(m_additionalCount);
  w.Prefixed8(kWildcard, kEncodedNameLength);  // one label of 32 (0x20), then the root
  w.U8(0);
  w.BE16(kTypeNodeStatus);
  w.BE16(kClassInternet);
  return w.Ok() ? static_cast<int>(w.Length()) : wms::kBadInput;
}

int CNodeStatusPacket::CheckResult_NodeStatusRequest(const uint8_t* response, size_t length,
                                                     std::string* name) {
  if (response == nullptr || name == nullptr) return wms::kBadInput;
  if (length < kMinimumResponse) return wms::kMismatch;
  WireReader r(response, length);
  m_receivedId = r.BE16();
  if (m_receivedId != m_transactionId) return wms::kMismatch;
  // Flags and counts are taken as they come: the answer is judged by what it carries.
  r.BE16();
  r.BE16();
  r.BE16();
  r.BE16();
  r.BE16();
  if (r.U8() != kNameLengthByte) return wms::kNameLengthByte;
  const uint8_t* echoed = r.Bytes(kEncodedNameLength);
  if (echoed == nullptr || std::memcmp(echoed, kWildcard, kEncodedNameLength) != 0) return wms::kMismatch;
  if (r.U8() != 0) return wms::kMismatch;
  if (r.BE16() != kTypeNodeStatus || r.BE16() != kClassInternet) return wms::kMismatch;
  if (r.BE32() != 0) return wms::kMismatch;  // time to live
  r.BE16();                                    // data length, not needed
  size_t count = r.U8();
  if (!r.Ok() || count == 0 || length < kFixedResponsePart + kEntryLength * count) return wms::kMismatch;

  for (size_t i = 0; i < count; ++i) {
    WireReader entry = r.Sub(kEntryLength);
    const uint8_t* entryName = entry.Bytes(kEntryNameLength);
    entry.U8();  // suffix
    uint16_t flags = entry.BE16();
    if (!entry.Ok()) return wms::kMismatch;
    if ((flags & kSelectMask) != kUniqueActive) continue;
    size_t end = 0;
    while (end < kEntryNameLength && entryName[end] != 0 && entryName[end] != ' ') ++end;
    if (end == 0) return wms::kMismatch;
    name->assign(reinterpret_cast<const char*>(entryName), end);
    return 0;
  }
  return wms::kMismatch;
}

}  // namespace netbios
