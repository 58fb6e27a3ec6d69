// CFlapPacket: one FLAP frame of the OSCAR protocol, built for sending or filled by a
// receive. Multi-byte numbers are big-endian.
//
//   | 0x2A | channel (1) | sequence (2) | data length (2) | data ... |
//
//   SNAC (channel 2 data)  | family (2) | subtype (2) | flags (2) | request id (4) | ... |
//   TLV                    | type (2) | length (2) | value (length) |
//
// Channels: 1 sign-on, 2 SNAC data, 3 error, 4 sign-off, 5 keep-alive. Appends that would
// make the data longer than 65535 bytes fail the frame (ok() false), and it is not sent.
// One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "source/util/wire/WireReader.hpp"

class OrvSocket;

class CFlapPacket {
 public:
  enum : uint8_t { kStart = 0x2A };
  enum : uint8_t { kChannelSignOn = 1, kChannelData = 2, kChannelError = 3, kChannelSignOff = 4, kChannelAlive = 5 };
  static constexpr size_t kHeaderLength = 6;
  static constexpr size_t kSnacLength = 10;
  static constexpr size_t kMaxData = 0xFFFF;
  static constexpr uint32_t kRequestId = 2;

  // Channel 1, sequence 0, no data.
  CFlapPacket();
  // No data, channel 1, sequence 1.
  void reset();
  void setHeader(uint8_t channel, uint16_t sequence);
  // reset, after overwriting the frame's bytes (a password or cookie inside).
  void wipe();

  void appendBytes(const void* data, size_t length);
  void append16(uint16_t value);
  void append32(uint32_t value);
  void appendTLV(uint16_t type, const void* value, size_t length);
  void appendTLV(uint16_t type, const std::string& value) { appendTLV(type, value.data(), value.size()); }
  void appendTLV16(uint16_t type, uint16_t value);
  void appendTLV32(uint16_t type, uint32_t value);
  void appendSNAC(uint16_t family, uint16_t subtype, uint32_t requestId = kRequestId);

  bool ok() const { return m_ok; }
  uint8_t channel() const { return m_bytes[1]; }
  uint16_t sequence() const;
  // The whole frame, header included (the length field is written by send and bytes()).
  const std::vector<uint8_t>& bytes();
  size_t dataLength() const { return m_bytes.size() - kHeaderLength; }
  // A reader over the frame from offset (counted from the frame's first byte); a failed
  // reader past the end.
  wire::WireReader readerAt(size_t offset) const;
  // SNAC family and subtype of a channel-2 frame; 0 when the frame is too short.
  uint16_t snacFamily() const;
  uint16_t snacSubtype() const;
  bool isSnac(uint16_t family, uint16_t subtype) const;
  bool isServerHello() const;
  bool isSignOff() const { return channel() == kChannelSignOff; }

  // Sends the whole frame; false when the socket took less (or the frame is not ok()).
  bool send(OrvSocket* socket);

  enum Received { kFrame, kSilent, kClosed, kBroken };
  // Reads one frame: the 6-byte header, which must start with 0x2A, then exactly its data
  // length. kSilent: no byte arrived within firstByteWaitMs (0: the socket's time-out);
  // kClosed: the peer closed before a frame began; kBroken: a receive error, a wrong
  // start byte, or a frame cut short (the rest is waited for with the socket's
  // time-out). After anything but kFrame the frame holds no data.
  Received receive(OrvSocket* socket, int firstByteWaitMs = 0);
  // For parsers and tests: takes bytes as a received frame; false (and empty) unless they
  // are exactly one well-formed frame.
  bool assign(const uint8_t* data, size_t length);

 private:
  uint8_t* grow(size_t count);
  void writeLength();

  std::vector<uint8_t> m_bytes;
  bool m_ok = true;
};
