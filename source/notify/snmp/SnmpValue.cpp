// Binding values in BER: one switch for their sizes and one for their bytes.
#include "source/notify/snmp/SnmpValue.hpp"

namespace snmp {

// Must agree with WriteValue case by case, since enclosing lengths are computed from it before
// anything is written. The number 0xFFFFFFFF takes 3 bytes as an INTEGER (-1) but 7 as a
// Counter32, which needs a leading zero byte to stay positive.
size_t ValueSize(const Value& v) {
  switch (v.syntax) {
    case ber::kInteger:
      return ber::IntegerSize(v.number);
    case ber::kCounter32:
    case ber::kGauge32:
    case ber::kTimeTicks:
      return ber::UnsignedSize(v.number);
    case ber::kObjectId:
      return ber::TlvSize(v.oid.content.size());
    case ber::kOctetString:
    case ber::kIpAddress:
      return ber::TlvSize(v.bytes.size());
    default:
      return 2;  // NULL
  }
}

void WriteValue(ber::Writer* w, const Value& v) {
  switch (v.syntax) {
    case ber::kInteger:
      w->Integer(ber::kInteger, v.number);
      break;
    case ber::kCounter32:
    case ber::kGauge32:
    case ber::kTimeTicks:
      w->Unsigned(v.syntax, v.number);
      break;
    case ber::kObjectId:
      w->ObjectId(v.oid.content);
      break;
    case ber::kOctetString:
    case ber::kIpAddress:
      w->Bytes(v.syntax, v.bytes.data(), v.bytes.size());
      break;
    // A syntax without a case is written as NULL, matching the 2 bytes ValueSize counts.
    default:
      w->Header(ber::kNull, 0);
      break;
  }
}

}  // namespace snmp
