// Base64 block codec, line encoder and hex dump. The encoder looks up two output
// characters per 12 input bits; the decoder takes four valid characters at a time and
// falls back to a bit accumulator around bytes outside the alphabet.
#include "source/util/text/Base64.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";

struct PairTable {
  char pairs[4096][2];
};

constexpr PairTable MakePairTable() {
  PairTable table{};
  for (int i = 0; i < 4096; ++i) {
    table.pairs[i][0] = kAlphabet[i >> 6];
    table.pairs[i][1] = kAlphabet[i & 63];
  }
  return table;
}

// The value of each byte, -1 outside the alphabet (a number, not a character: hence not
// a signed char table).
struct DecodeTable {
  int16_t values[256];
};

constexpr DecodeTable MakeDecodeTable() {
  DecodeTable table{};
  for (int i = 0; i < 256; ++i) table.values[i] = -1;
  for (int i = 0; i < 64; ++i) table.values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int16_t>(i);
  return table;
}

constexpr PairTable kPairs = MakePairTable();
constexpr DecodeTable kDecode = MakeDecodeTable();

// For the fast path: per position in a group of four characters, the value's bits
// already placed where the three output bytes lie in a little-endian word, so a group
// is four lookups, three ORs and one store. Bytes outside the alphabet set bit 24.
constexpr uint32_t kInvalidBit = 0x01000000u;

struct PlacedTables {
  uint32_t at[4][256];
};

constexpr PlacedTables MakePlacedTables() {
  PlacedTables t{};
  for (int c = 0; c < 256; ++c) {
    const int v = MakeDecodeTable().values[c];
    if (v < 0) {
      for (auto& position : t.at) position[c] = kInvalidBit;
      continue;
    }
    const uint32_t u = static_cast<uint32_t>(v);
    t.at[0][c] = u << 2;
    t.at[1][c] = (u >> 4) | ((u & 0xF) << 12);
    t.at[2][c] = ((u >> 2) << 8) | ((u & 3) << 22);
    t.at[3][c] = u << 16;
  }
  return t;
}

constexpr PlacedTables kPlaced = MakePlacedTables();
constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

inline void EncodeGroup(const unsigned char* in, char* out) {
  const uint32_t v = (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | in[2];
  std::memcpy(out, kPairs.pairs[v >> 12], 2);
  std::memcpy(out + 2, kPairs.pairs[v & 0xFFF], 2);
}

}  // namespace

void Base64Encode(const void* src, char* dst, int len) {
  if (src == nullptr || dst == nullptr || len < 1) return;
  const unsigned char* in = static_cast<const unsigned char*>(src);
  const unsigned char* end = in + (len - len % 3);
  for (; in + 12 <= end; in += 12, dst += 16) {
    EncodeGroup(in, dst);
    EncodeGroup(in + 3, dst + 4);
    EncodeGroup(in + 6, dst + 8);
    EncodeGroup(in + 9, dst + 12);
  }
  for (; in < end; in += 3, dst += 4) EncodeGroup(in, dst);
  switch (len % 3) {
    case 1:
      dst[0] = kAlphabet[in[0] >> 2];
      dst[1] = kAlphabet[(in[0] & 3) << 4];
      dst[2] = '=';
      dst[3] = '=';
      break;
    case 2:
      dst[0] = kAlphabet[in[0] >> 2];
      dst[1] = kAlphabet[((in[0] & 3) << 4) | (in[1] >> 4)];
      dst[2] = kAlphabet[(in[1] & 15) << 2];
      dst[3] = '=';
      break;
    default:
      break;
  }
}

int Base64Decode(const char* src, unsigned char* dst, int len, int dstSize) {
  if (src == nullptr || dst == nullptr || len < 1 || dstSize < 1) return 0;
  const unsigned char* in = reinterpret_cast<const unsigned char*>(src);
  const unsigned char* const end = in + len;
  unsigned char* out = dst;
  unsigned char* const outEnd = dst + dstSize;
  uint32_t pending = 0;  // bits not yet emitted, the newest in the low bits
  int bits = 0;
  while (in < end) {
    if (bits == 0) {
      // Eight valid characters make exactly six bytes, stored as they are (never a
      // byte beyond them: the caller's buffer may end right after the output).
      if (kLittleEndian) {
        while (end - in >= 8 && outEnd - out >= 6) {
          const uint32_t w0 = kPlaced.at[0][in[0]] | kPlaced.at[1][in[1]] | kPlaced.at[2][in[2]] | kPlaced.at[3][in[3]];
          const uint32_t w1 = kPlaced.at[0][in[4]] | kPlaced.at[1][in[5]] | kPlaced.at[2][in[6]] | kPlaced.at[3][in[7]];
          if ((w0 | w1) & kInvalidBit) break;
          const uint64_t six = uint64_t{w0} | (uint64_t{w1} << 24);
          const uint32_t low = static_cast<uint32_t>(six);
          const uint16_t high = static_cast<uint16_t>(six >> 32);
          std::memcpy(out, &low, 4);
          std::memcpy(out + 4, &high, 2);
          out += 6;
          in += 8;
        }
      }
      while (end - in >= 4 && outEnd - out >= 3) {
        const int a = kDecode.values[in[0]];
        const int b = kDecode.values[in[1]];
        const int c = kDecode.values[in[2]];
        const int d = kDecode.values[in[3]];
        if ((a | b | c | d) < 0) break;
        const uint32_t v = (static_cast<uint32_t>(a) << 18) | (static_cast<uint32_t>(b) << 12) |
                           (static_cast<uint32_t>(c) << 6) | static_cast<uint32_t>(d);
        out[0] = static_cast<unsigned char>(v >> 16);
        out[1] = static_cast<unsigned char>(v >> 8);
        out[2] = static_cast<unsigned char>(v);
        out += 3;
        in += 4;
      }
      if (in >= end) break;
    }
    const int value = kDecode.values[*in++];
    if (value < 0) continue;
    pending = (pending << 6) | static_cast<uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      if (out == outEnd) break;
      bits -= 8;
      *out++ = static_cast<unsigned char>(pending >> bits);
      pending &= (1u << bits) - 1;
    }
  }
  return static_cast<int>(out - dst);
}

std::string Base64Of(const std::string& bytes) {
  std::string out(static_cast<size_t>(Base64EncodedLength(static_cast<int>(bytes.size()))), '\0');
  if (!bytes.empty()) Base64Encode(bytes.data(), &out[0], static_cast<int>(bytes.size()));
  return out;
}

int CBase64::GetBytes(unsigned char* out, int count) {
  for (int i = 0; i < count; ++i) {
    const int b = GetByte();
    if (b == -2) return -1;
    if (b < 0) return i;
    out[i] = static_cast<unsigned char>(b);
  }
  return count;
}

int CBase64::EncodeLine(char* out, int outSize) {
  if (out == nullptr || outSize / 4 < 1) return -1;
  // Input in blocks through GetBytes, encoded by the block function; a short block is
  // the end of the input, and its last group is padded.
  constexpr int kBlockGroups = 256;
  unsigned char block[kBlockGroups * 3];
  int groups = outSize / 4;
  int written = 0;
  while (groups > 0) {
    const int want = std::min(groups, kBlockGroups) * 3;
    const int got = GetBytes(block, want);
    if (got < 0) return -1;
    Base64Encode(block, out + written, got);
    written += Base64EncodedLength(got);
    if (got < want) break;
    groups -= want / 3;
  }
  return written;
}

int CBase64::EncodeLines(char* out, int outSize, int lineLength) {
  if (out == nullptr || lineLength < 4 || lineLength % 4 != 0 || outSize < lineLength + 2) return -1;
  // The input of as many lines as fit, read in blocks of whole lines: large ones, as a
  // file's reads of less than a few pages each cost a system call per page.
  constexpr int kBlockBytes = 49248;  // 864 lines of 57 bytes (76 characters)
  const int lineBytes = lineLength / 4 * 3;
  if (lineBytes > kBlockBytes) return -1;
  int lines = outSize / (lineLength + 2);
  const int linesPerBlock = std::min(kBlockBytes / lineBytes, lines);
  std::vector<unsigned char> block(static_cast<size_t>(linesPerBlock) * static_cast<size_t>(lineBytes));
  int written = 0;
  while (lines > 0) {
    const int want = std::min(lines, linesPerBlock) * lineBytes;
    const int got = GetBytes(block.data(), want);
    if (got < 0) return -1;
    for (int at = 0; at < got; at += lineBytes) {
      const int n = std::min(lineBytes, got - at);
      Base64Encode(block.data() + at, out + written, n);
      written += Base64EncodedLength(n);
      out[written++] = '\r';
      out[written++] = '\n';
    }
    if (got < want) break;  // the end of the input
    lines -= want / lineBytes;
  }
  return written;
}

void CBufferBase64::SetBuffer(const void* data, int length) {
  if (data == nullptr) return;
  if (length < 0) {
    size_t measured = std::strlen(static_cast<const char*>(data));
    length = measured > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(measured);
  }
  if (length < 1) return;
  m_data = static_cast<const unsigned char*>(data);
  m_length = length;
  m_position = 0;
}

int CBufferBase64::GetByte() {
  if (m_data == nullptr || m_position >= m_length) return -1;
  return m_data[m_position++];
}

int CBufferBase64::GetBytes(unsigned char* out, int count) {
  if (m_data == nullptr || count <= 0) return 0;
  const int n = std::min(count, m_length - m_position);
  if (n <= 0) return 0;
  std::memcpy(out, m_data + m_position, static_cast<size_t>(n));
  m_position += n;
  return n;
}

int CFileBase64::GetBytes(unsigned char* out, int count) {
  if (m_stream == nullptr) return -1;
  if (count <= 0) return 0;
  const size_t n = std::fread(out, 1, static_cast<size_t>(count), m_stream);
  if (n < static_cast<size_t>(count) && std::ferror(m_stream)) return -1;
  return static_cast<int>(n);
}

int CFileBase64::GetByte() {
  if (m_stream == nullptr) return -2;
  const int ch = std::getc(m_stream);
  if (ch != EOF) return ch;
  return std::feof(m_stream) ? -1 : -2;
}

int HexDump(const void* src, unsigned len, char* dst, unsigned dstSize) {
  if (src == nullptr || dst == nullptr || len == 0) return 0;
  if (static_cast<unsigned long long>(dstSize) < 3ull * len + 1) return 0;
  static const char kHex[] = "0123456789ABCDEF";
  const unsigned char* in = static_cast<const unsigned char*>(src);
  std::memset(dst, 0, dstSize);
  for (unsigned i = 0; i < len; ++i) {
    dst[3 * i] = kHex[in[i] >> 4];
    dst[3 * i + 1] = kHex[in[i] & 15];
    dst[3 * i + 2] = ' ';
  }
  dst[3 * len - 1] = 0;
  return 0;
}
