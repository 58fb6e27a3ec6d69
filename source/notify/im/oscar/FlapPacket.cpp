// CFlapPacket: FLAP frames built with WireWriter and read with WireReader.
#include "source/notify/im/oscar/FlapPacket.hpp"

#include <openssl/crypto.h>

#include "source/util/net/OrvSocket.hpp"
#include "source/util/wire/WireWriter.hpp"

using wire::WireReader;
using wire::WireWriter;

namespace {
constexpr size_t kInitialCapacity = 128;
// A SNAC starts where the FLAP data starts: family at byte 6, subtype at byte 8.
constexpr size_t kSnacFamilyOffset = CFlapPacket::kHeaderLength;
constexpr size_t kSnacSubtypeOffset = CFlapPacket::kHeaderLength + 2;
constexpr uint32_t kHelloVersion = 1;

// The data length of a header that starts with 0x2A; false for any other start.
bool HeaderDataLength(const uint8_t* header, size_t* length) {
  // The caller must supply six readable bytes: assign checks the length first, and receive has
  // read them all by then.
  WireReader h(header, CFlapPacket::kHeaderLength);
  uint8_t start = h.U8();
  h.Skip(3);  // channel, sequence
  *length = h.BE16();
  return h.Ok() && start == CFlapPacket::kStart;
}
}  // namespace

CFlapPacket::CFlapPacket() {
  m_bytes.reserve(kInitialCapacity);
  // The methods here keep at least these six bytes in m_bytes. channel() relies on that for its
  // index, and dataLength() for a subtraction that cannot wrap.
  m_bytes.assign(kHeaderLength, 0);
  m_bytes[0] = kStart;
  m_bytes[1] = kChannelSignOn;
}

void CFlapPacket::reset() {
  // Shrinking does not clear the dropped bytes, which is why wipe overwrites them before it calls
  // this.
  m_bytes.resize(kHeaderLength);
  m_ok = true;
  setHeader(kChannelSignOn, 1);
}

void CFlapPacket::wipe() {
  // OPENSSL_cleanse is not optimized away, as a memset of bytes about to be dropped could be. It
  // has to run before reset, after which size() covers only the header.
  OPENSSL_cleanse(m_bytes.data(), m_bytes.size());
  reset();
}

void CFlapPacket::setHeader(uint8_t channel, uint16_t sequence) {
  m_bytes[0] = kStart;
  m_bytes[1] = channel;
  m_bytes[2] = static_cast<uint8_t>(sequence >> 8);
  m_bytes[3] = static_cast<uint8_t>(sequence);
}

uint16_t CFlapPacket::sequence() const { return readerAt(2).BE16(); }

// Extends the data by count bytes and returns where they begin, or null once the frame has failed.
// The failure lasts until reset, so a caller may chain appends and learn the outcome from send.
// With 65530 data bytes, 10 more would make 65540, so the frame fails and its bytes stay as they
// were. The pointer holds only until the next growth, which may reallocate.
uint8_t* CFlapPacket::grow(size_t count) {
  if (!m_ok || dataLength() + count > kMaxData) {
    m_ok = false;
    return nullptr;
  }
  size_t at = m_bytes.size();
  m_bytes.resize(at + count);
  return m_bytes.data() + at;
}

void CFlapPacket::appendBytes(const void* data, size_t length) {
  uint8_t* p = grow(length);
  if (p == nullptr) return;
  WireWriter w(p, length);
  w.Bytes(data, length);
}

void CFlapPacket::append16(uint16_t value) {
  uint8_t* p = grow(2);
  if (p == nullptr) return;
  WireWriter w(p, 2);
  w.BE16(value);
}

void CFlapPacket::append32(uint32_t value) {
  uint8_t* p = grow(4);
  if (p == nullptr) return;
  WireWriter w(p, 4);
  w.BE32(value);
}

void CFlapPacket::appendTLV(uint16_t type, const void* value, size_t length) {
  // Tests only the 16-bit length field. A value of 65532 bytes passes here but fails in grow,
  // because its TLV header brings it to 65536.
  if (length > 0xFFFF) {
    m_ok = false;
    return;
  }
  uint8_t* p = grow(4 + length);
  if (p == nullptr) return;
  WireWriter w(p, 4 + length);
  w.BE16(type);
  w.PrefixedBE16(value, length);
  if (!w.Ok()) m_ok = false;
}

void CFlapPacket::appendTLV16(uint16_t type, uint16_t value) {
  // The shifts put the high byte first whatever the host's byte order: 0x0102 becomes 01 02.
  uint8_t v[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  appendTLV(type, v, sizeof v);
}

void CFlapPacket::appendTLV32(uint16_t type, uint32_t value) {
  uint8_t v[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                  static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  appendTLV(type, v, sizeof v);
}

void CFlapPacket::appendSNAC(uint16_t family, uint16_t subtype, uint32_t requestId) {
  uint8_t* p = grow(kSnacLength);
  if (p == nullptr) return;
  WireWriter w(p, kSnacLength);
  w.BE16(family);
  w.BE16(subtype);
  w.BE16(0);  // flags
  w.BE32(requestId);
}

// Fills in the length last, so appends need not keep it up to date. The cast loses nothing, since
// the data stays within kMaxData.
void CFlapPacket::writeLength() {
  WireWriter w(m_bytes.data() + 4, 2);  // after start, channel and sequence
  w.BE16(static_cast<uint16_t>(dataLength()));
}

const std::vector<uint8_t>& CFlapPacket::bytes() {
  writeLength();
  return m_bytes;
}

// Use the reader before the frame changes: it is built over the storage of m_bytes, which an
// append may reallocate and receive swaps away.
WireReader CFlapPacket::readerAt(size_t offset) const {
  WireReader r(m_bytes.data(), m_bytes.size());
  r.Skip(offset);
  return r;
}

uint16_t CFlapPacket::snacFamily() const { return readerAt(kSnacFamilyOffset).BE16(); }
uint16_t CFlapPacket::snacSubtype() const { return readerAt(kSnacSubtypeOffset).BE16(); }

bool CFlapPacket::isSnac(uint16_t family, uint16_t subtype) const {
  WireReader r = readerAt(kSnacFamilyOffset);
  uint16_t f = r.BE16();
  uint16_t s = r.BE16();
  // Without r.Ok(), a frame too short for a SNAC would read as 0 and match family 0, subtype 0.
  return r.Ok() && channel() == kChannelData && f == family && s == subtype;
}

bool CFlapPacket::isServerHello() const {
  WireReader r = readerAt(kHeaderLength);
  return channel() == kChannelSignOn && dataLength() == 4 && r.BE32() == kHelloVersion && r.Ok();
}

bool CFlapPacket::send(OrvSocket* socket) {
  if (!m_ok || socket == nullptr) return false;
  writeLength();
  int length = static_cast<int>(m_bytes.size());
  return socket->send(reinterpret_cast<const char*>(m_bytes.data()), length, true, 0) == length;
}

CFlapPacket::Received CFlapPacket::receive(OrvSocket* socket, int firstByteWaitMs) {
  reset();
  if (socket == nullptr) return kBroken;
  uint8_t header[kHeaderLength];
  int wait = firstByteWaitMs > 0 ? firstByteWaitMs : socket->getTimeOut();
  // The first byte alone, so that a caller may wait briefly for a frame to begin.
  int n = socket->_recv(reinterpret_cast<char*>(header), 1, 0, wait);
  if (n == OrvSocket::ERR_TIMEOUT) return kSilent;
  if (n == 0) return kClosed;
  if (n != 1) return kBroken;
  int rest = static_cast<int>(kHeaderLength) - 1;
  size_t length = 0;
  if (header[0] != kStart || socket->recv(reinterpret_cast<char*>(header) + 1, rest, true, 0) != rest ||
      !HeaderDataLength(header, &length))
    return kBroken;
  std::vector<uint8_t> whole(header, header + kHeaderLength);
  whole.resize(kHeaderLength + length);
  if (length > 0 &&
      socket->recv(reinterpret_cast<char*>(whole.data()) + kHeaderLength, static_cast<int>(length), true, 0) !=
          static_cast<int>(length))
    return kBroken;
  m_bytes.swap(whole);
  return kFrame;
}

bool CFlapPacket::assign(const uint8_t* data, size_t length) {
  reset();
  size_t dataLength = 0;
  // The length test must come before HeaderDataLength, which reads six bytes, and before the
  // subtraction, which would wrap below six. A header announcing 4 data bytes needs a length of
  // exactly 10.
  if (data == nullptr || length < kHeaderLength || !HeaderDataLength(data, &dataLength) ||
      length - kHeaderLength != dataLength)
    return false;
  m_bytes.assign(data, data + length);
  return true;
}
