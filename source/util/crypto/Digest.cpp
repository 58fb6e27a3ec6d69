// MD4 (RFC 1320) and MD5 (RFC 1321) compression functions and the shared buffering,
// padding and length encoding; HMAC-MD5 (RFC 2104). Words are read and written
// little-endian byte by byte, so the result does not depend on the host.
#include "source/util/crypto/Digest.hpp"

#include <cstring>

namespace {

using Compress = void (*)(uint32_t state[4], const unsigned char* block, size_t blocks);

// n must lie in 1..31: with 0 or 32 one of the two shifts would be by the full word width, which
// is undefined. The step macros pass 3 to 23.
inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Bytes 01 02 03 04 give 0x04030201. Each byte is widened to uint32_t first; as a plain int, a
// byte of 0x80 or more shifted by 24 would reach the sign bit.
inline uint32_t LoadLE32(const unsigned char* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// The inverse of LoadLE32: 0x67452301 is stored as 01 23 45 67.
inline void StoreLE32(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

// ---- MD5, RFC 1321 section 3.4. F in a form that needs one operation less.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
// The complement relies on 32-bit unsigned operands; a wider type would bring in set high bits.
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// The step macros name the round function and the state word to update, which
// cannot be parenthesised.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define MD5_STEP(f, a, b, c, d, x, s, ac) \
  a += (x) + (ac) + f(b, c, d);           \
  a = Rotl(a, s) + (b);
// Round 2 with G split into two disjoint halves, so both can be added independently.
#define MD5_STEP_G(a, b, c, d, x, s, ac)                \
  a += (x) + (ac) + ((c) & ~(d));                      \
  a += (b) & (d);                                      \
  a = Rotl(a, s) + (b);
// NOLINTEND(bugprone-macro-parentheses)

void MD5Compress(uint32_t state[4], const unsigned char* block, size_t blocks) {
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (; blocks > 0; --blocks, block += 64) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = LoadLE32(block + 4 * i);
    // The state before this block, added back after the last step. Without that addition the steps
    // could be run backwards from the result, and a block would not be bound to the ones before
    // it.
    const uint32_t aa = a, bb = b, cc = c, dd = d;

    // Each step changes one word, and the argument order rotates (a, d, c, b) so that four steps
    // update all four. The message index advances by 1 in this round, then by 5 from 1, by 3 from
    // 5 and by 7 from 0, modulo 16, so each round uses every word once.
    MD5_STEP(MD5_F, a, b, c, d, x[0], 7, 0xd76aa478u)
    MD5_STEP(MD5_F, d, a, b, c, x[1], 12, 0xe8c7b756u)
    MD5_STEP(MD5_F, c, d, a, b, x[2], 17, 0x242070dbu)
    MD5_STEP(MD5_F, b, c, d, a, x[3], 22, 0xc1bdceeeu)
    MD5_STEP(MD5_F, a, b, c, d, x[4], 7, 0xf57c0fafu)
    MD5_STEP(MD5_F, d, a, b, c, x[5], 12, 0x4787c62au)
    MD5_STEP(MD5_F, c, d, a, b, x[6], 17, 0xa8304613u)
    MD5_STEP(MD5_F, b, c, d, a, x[7], 22, 0xfd469501u)
    MD5_STEP(MD5_F, a, b, c, d, x[8], 7, 0x698098d8u)
    MD5_STEP(MD5_F, d, a, b, c, x[9], 12, 0x8b44f7afu)
    MD5_STEP(MD5_F, c, d, a, b, x[10], 17, 0xffff5bb1u)
    MD5_STEP(MD5_F, b, c, d, a, x[11], 22, 0x895cd7beu)
    MD5_STEP(MD5_F, a, b, c, d, x[12], 7, 0x6b901122u)
    MD5_STEP(MD5_F, d, a, b, c, x[13], 12, 0xfd987193u)
    MD5_STEP(MD5_F, c, d, a, b, x[14], 17, 0xa679438eu)
    MD5_STEP(MD5_F, b, c, d, a, x[15], 22, 0x49b40821u)

    MD5_STEP_G(a, b, c, d, x[1], 5, 0xf61e2562u)
    MD5_STEP_G(d, a, b, c, x[6], 9, 0xc040b340u)
    MD5_STEP_G(c, d, a, b, x[11], 14, 0x265e5a51u)
    MD5_STEP_G(b, c, d, a, x[0], 20, 0xe9b6c7aau)
    MD5_STEP_G(a, b, c, d, x[5], 5, 0xd62f105du)
    MD5_STEP_G(d, a, b, c, x[10], 9, 0x02441453u)
    MD5_STEP_G(c, d, a, b, x[15], 14, 0xd8a1e681u)
    MD5_STEP_G(b, c, d, a, x[4], 20, 0xe7d3fbc8u)
    MD5_STEP_G(a, b, c, d, x[9], 5, 0x21e1cde6u)
    MD5_STEP_G(d, a, b, c, x[14], 9, 0xc33707d6u)
    MD5_STEP_G(c, d, a, b, x[3], 14, 0xf4d50d87u)
    MD5_STEP_G(b, c, d, a, x[8], 20, 0x455a14edu)
    MD5_STEP_G(a, b, c, d, x[13], 5, 0xa9e3e905u)
    MD5_STEP_G(d, a, b, c, x[2], 9, 0xfcefa3f8u)
    MD5_STEP_G(c, d, a, b, x[7], 14, 0x676f02d9u)
    MD5_STEP_G(b, c, d, a, x[12], 20, 0x8d2a4c8au)

    MD5_STEP(MD5_H, a, b, c, d, x[5], 4, 0xfffa3942u)
    MD5_STEP(MD5_H, d, a, b, c, x[8], 11, 0x8771f681u)
    MD5_STEP(MD5_H, c, d, a, b, x[11], 16, 0x6d9d6122u)
    MD5_STEP(MD5_H, b, c, d, a, x[14], 23, 0xfde5380cu)
    MD5_STEP(MD5_H, a, b, c, d, x[1], 4, 0xa4beea44u)
    MD5_STEP(MD5_H, d, a, b, c, x[4], 11, 0x4bdecfa9u)
    MD5_STEP(MD5_H, c, d, a, b, x[7], 16, 0xf6bb4b60u)
    MD5_STEP(MD5_H, b, c, d, a, x[10], 23, 0xbebfbc70u)
    MD5_STEP(MD5_H, a, b, c, d, x[13], 4, 0x289b7ec6u)
    MD5_STEP(MD5_H, d, a, b, c, x[0], 11, 0xeaa127fau)
    MD5_STEP(MD5_H, c, d, a, b, x[3], 16, 0xd4ef3085u)
    MD5_STEP(MD5_H, b, c, d, a, x[6], 23, 0x04881d05u)
    MD5_STEP(MD5_H, a, b, c, d, x[9], 4, 0xd9d4d039u)
    MD5_STEP(MD5_H, d, a, b, c, x[12], 11, 0xe6db99e5u)
    MD5_STEP(MD5_H, c, d, a, b, x[15], 16, 0x1fa27cf8u)
    MD5_STEP(MD5_H, b, c, d, a, x[2], 23, 0xc4ac5665u)

    MD5_STEP(MD5_I, a, b, c, d, x[0], 6, 0xf4292244u)
    MD5_STEP(MD5_I, d, a, b, c, x[7], 10, 0x432aff97u)
    MD5_STEP(MD5_I, c, d, a, b, x[14], 15, 0xab9423a7u)
    MD5_STEP(MD5_I, b, c, d, a, x[5], 21, 0xfc93a039u)
    MD5_STEP(MD5_I, a, b, c, d, x[12], 6, 0x655b59c3u)
    MD5_STEP(MD5_I, d, a, b, c, x[3], 10, 0x8f0ccc92u)
    MD5_STEP(MD5_I, c, d, a, b, x[10], 15, 0xffeff47du)
    MD5_STEP(MD5_I, b, c, d, a, x[1], 21, 0x85845dd1u)
    MD5_STEP(MD5_I, a, b, c, d, x[8], 6, 0x6fa87e4fu)
    MD5_STEP(MD5_I, d, a, b, c, x[15], 10, 0xfe2ce6e0u)
    MD5_STEP(MD5_I, c, d, a, b, x[6], 15, 0xa3014314u)
    MD5_STEP(MD5_I, b, c, d, a, x[13], 21, 0x4e0811a1u)
    MD5_STEP(MD5_I, a, b, c, d, x[4], 6, 0xf7537e82u)
    MD5_STEP(MD5_I, d, a, b, c, x[11], 10, 0xbd3af235u)
    MD5_STEP(MD5_I, c, d, a, b, x[2], 15, 0x2ad7d2bbu)
    MD5_STEP(MD5_I, b, c, d, a, x[9], 21, 0xeb86d391u)

    a += aa;
    b += bb;
    c += cc;
    d += dd;
  }
  // Written back once after the last block; in between, the chaining value lives in the locals.
  state[0] = a;
  state[1] = b;
  state[2] = c;
  state[3] = d;
}

// ---- MD4, RFC 1320 section 3.4.
#define MD4_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
// Bitwise majority: a result bit is 1 when at least two inputs have it set, so 1, 0, 1 gives 1.
#define MD4_G(x, y, z) (((x) & (y)) | ((z) & ((x) | (y))))
#define MD4_H(x, y, z) ((x) ^ (y) ^ (z))
// The step macros name the round function and the state word to update, which
// cannot be parenthesised.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define MD4_STEP(f, a, b, c, d, x, s, k) \
  a += f(b, c, d) + (x) + (k);           \
  a = Rotl(a, s);
// NOLINTEND(bugprone-macro-parentheses)

void MD4Compress(uint32_t state[4], const unsigned char* block, size_t blocks) {
  constexpr uint32_t kRound2 = 0x5a827999u;
  constexpr uint32_t kRound3 = 0x6ed9eba1u;
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (; blocks > 0; --blocks, block += 64) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = LoadLE32(block + 4 * i);
    const uint32_t aa = a, bb = b, cc = c, dd = d;
    // Round 1 takes the words in order and adds no constant. Unlike an MD5 step, an MD4 step does
    // not add b after the rotation.
    for (int i = 0; i < 16; i += 4) {
      MD4_STEP(MD4_F, a, b, c, d, x[i], 3, 0u)
      MD4_STEP(MD4_F, d, a, b, c, x[i + 1], 7, 0u)
      MD4_STEP(MD4_F, c, d, a, b, x[i + 2], 11, 0u)
      MD4_STEP(MD4_F, b, c, d, a, x[i + 3], 19, 0u)
    }
    // Round 2 reads the words as columns of a 4 by 4 table: 0, 4, 8, 12, then 1, 5, 9, 13 and so
    // on.
    for (int i = 0; i < 4; ++i) {
      MD4_STEP(MD4_G, a, b, c, d, x[i], 3, kRound2)
      MD4_STEP(MD4_G, d, a, b, c, x[i + 4], 5, kRound2)
      MD4_STEP(MD4_G, c, d, a, b, x[i + 8], 9, kRound2)
      MD4_STEP(MD4_G, b, c, d, a, x[i + 12], 13, kRound2)
    }
    // Together with the offsets 0, 8, 4, 12 below, this gives the round 3 order 0, 8, 4, 12, 2,
    // 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15.
    static const int kOrder[4] = {0, 2, 1, 3};
    for (int j = 0; j < 4; ++j) {
      const int i = kOrder[j];
      MD4_STEP(MD4_H, a, b, c, d, x[i], 3, kRound3)
      MD4_STEP(MD4_H, d, a, b, c, x[i + 8], 9, kRound3)
      MD4_STEP(MD4_H, c, d, a, b, x[i + 4], 11, kRound3)
      MD4_STEP(MD4_H, b, c, d, a, x[i + 12], 15, kRound3)
    }
    a += aa;
    b += bb;
    c += cc;
    d += dd;
  }
  state[0] = a;
  state[1] = b;
  state[2] = c;
  state[3] = d;
}

// ---- Shared buffering, padding and length (the same for both RFCs).

void Init(DigestContext* context) {
  // A zero count also marks the buffer as empty, so its bytes need no clearing. Both digests start
  // from the same four state words, so one Init serves them.
  context->count[0] = 0;
  context->count[1] = 0;
  context->state[0] = 0x67452301u;
  context->state[1] = 0xefcdab89u;
  context->state[2] = 0x98badcfeu;
  context->state[3] = 0x10325476u;
}

// Accepts input in pieces of any size; the digest depends only on the bytes joined together. With
// 50 bytes buffered and 100 arriving, 14 complete the first block, 64 are compressed straight from
// the input and 22 are left in the buffer.
void Update(DigestContext* context, const void* data, size_t length, Compress compress) {
  if (length == 0 || data == nullptr) return;
  const unsigned char* in = static_cast<const unsigned char*>(data);
  // Buffered bytes are derived from the bit count: 400 bits are 50 bytes. This must be read before
  // the count is advanced below.
  size_t used = (context->count[0] >> 3) & 63;
  // The two halves are joined so that a carry out of the low word reaches the high one. The total
  // wraps modulo 2^64, as both RFCs define the length.
  const uint64_t bits = (uint64_t{context->count[1]} << 32 | context->count[0]) + (uint64_t{length} << 3);
  context->count[0] = static_cast<uint32_t>(bits);
  context->count[1] = static_cast<uint32_t>(bits >> 32);
  if (used > 0) {
    size_t room = 64 - used;
    // Strictly less: input that exactly fills the room is compressed now, so the buffer never
    // holds a full block between calls.
    if (length < room) {
      std::memcpy(context->buffer + used, in, length);
      return;
    }
    std::memcpy(context->buffer + used, in, room);
    compress(context->state, context->buffer, 1);
    in += room;
    length -= room;
  }
  if (length >= 64) {
    // Whole blocks skip the buffer. The input needs no alignment, because words are loaded byte by
    // byte.
    compress(context->state, in, length / 64);
    in += length - length % 64;
    length %= 64;
  }
  if (length > 0) std::memcpy(context->buffer, in, length);
}

void Final(unsigned char digest[16], DigestContext* context, Compress compress) {
  // Padding: 0x80, zeros up to 56 bytes modulo 64, then the bit count little-endian,
  // written straight into the buffer (one or two last blocks).
  size_t used = (context->count[0] >> 3) & 63;
  // There is always room for this byte, as used is at most 63.
  context->buffer[used++] = 0x80;
  // The length needs the last 8 bytes. A 55-byte message reaches exactly 56 here and fits one
  // block; a 56-byte message reaches 57, so this block is filled with zeros and the length goes
  // into another.
  if (used > 56) {
    std::memset(context->buffer + used, 0, 64 - used);
    compress(context->state, context->buffer, 1);
    used = 0;
  }
  std::memset(context->buffer + used, 0, 56 - used);
  // The low word comes first, which makes the pair one 64-bit little-endian number.
  StoreLE32(context->buffer + 56, context->count[0]);
  StoreLE32(context->buffer + 60, context->count[1]);
  compress(context->state, context->buffer, 1);
  for (int i = 0; i < 4; ++i) StoreLE32(digest + 4 * i, context->state[i]);
  explicit_bzero(context, sizeof *context);  // a wipe the compiler may not drop
}

}  // namespace

// Two count words (8 bytes), four state words (16) and the 64-byte block buffer, without padding.
static_assert(sizeof(DigestContext) == 88, "the context layout of both RFCs");

// The public functions differ only in the compression function they pass on, so a context must
// stay with one family from Init to Final. Final zeroes it, and another message needs Init first.
void MD4Init(MD4Context* context) { Init(context); }
void MD4Update(MD4Context* context, const void* data, size_t length) { Update(context, data, length, MD4Compress); }
void MD4Final(unsigned char digest[16], MD4Context* context) { Final(digest, context, MD4Compress); }

void MD5Init(MD5Context* context) { Init(context); }
void MD5Update(MD5Context* context, const void* data, size_t length) { Update(context, data, length, MD5Compress); }
void MD5Final(unsigned char digest[16], MD5Context* context) { Final(digest, context, MD5Compress); }

void MD4Digest(const void* data, size_t length, unsigned char digest[16]) {
  MD4Context context;
  MD4Init(&context);
  MD4Update(&context, data, length);
  MD4Final(digest, &context);
}

void MD5Digest(const void* data, size_t length, unsigned char digest[16]) {
  MD5Context context;
  MD5Init(&context);
  MD5Update(&context, data, length);
  MD5Final(digest, &context);
}

// Computes MD5(outerPad, MD5(innerPad, text)). The digest is written after the last read of text
// and key, so it may overlap either.
void HmacMD5(const void* text, size_t textLength, const void* key, size_t keyLength, unsigned char digest[16]) {
  unsigned char keyDigest[16];
  // A key longer than a block is replaced by its digest: 80 bytes become 16. A key of exactly 64
  // bytes is used as it is.
  if (keyLength > 64) {
    MD5Digest(key, keyLength, keyDigest);
    key = keyDigest;
    keyLength = sizeof keyDigest;
  }
  // Zero-filled, so a shorter key is extended with zeros to the block size, and a null or empty
  // key leaves just the pad constants.
  unsigned char innerPad[64] = {};
  unsigned char outerPad[64] = {};
  if (key != nullptr && keyLength > 0) {
    std::memcpy(innerPad, key, keyLength);
    std::memcpy(outerPad, key, keyLength);
  }
  for (int i = 0; i < 64; ++i) {
    innerPad[i] ^= 0x36;
    outerPad[i] ^= 0x5c;
  }
  MD5Context context;
  unsigned char inner[16];
  MD5Init(&context);
  MD5Update(&context, innerPad, sizeof innerPad);
  MD5Update(&context, text, textLength);
  MD5Final(inner, &context);
  // Needed before the outer pass, since MD5Final has wiped the context.
  MD5Init(&context);
  MD5Update(&context, outerPad, sizeof outerPad);
  MD5Update(&context, inner, sizeof inner);
  MD5Final(digest, &context);
}

void DigestToHex(const unsigned char digest[16], char hex[33]) {
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) {
    // High nibble first, so 0xa5 becomes "a5". The 16 bytes fill 32 characters, and the terminator
    // takes the 33rd.
    hex[2 * i] = kHex[digest[i] >> 4];
    hex[2 * i + 1] = kHex[digest[i] & 15];
  }
  hex[32] = 0;
}
