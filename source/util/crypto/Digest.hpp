// MD4 (RFC 1320), MD5 (RFC 1321) and HMAC-MD5 (RFC 2104). Streaming contexts with the
// reference interface: init, update any number of times, final. No state is shared,
// nothing is locked or allocated.
#pragma once

#include <cstddef>
#include <cstdint>

// The same layout for both digests (88 bytes).
struct DigestContext {
  uint32_t state[4];  // chaining variables A, B, C, D
  uint32_t count[2];  // message length in bits, low word first, modulo 2^64
  unsigned char buffer[64];
};
using MD4Context = DigestContext;
using MD5Context = DigestContext;

void MD4Init(MD4Context* context);
void MD4Update(MD4Context* context, const void* data, size_t length);
// Writes the 16-byte digest and zeroes the context; init again before reuse.
void MD4Final(unsigned char digest[16], MD4Context* context);

void MD5Init(MD5Context* context);
void MD5Update(MD5Context* context, const void* data, size_t length);
void MD5Final(unsigned char digest[16], MD5Context* context);

// One-shot forms.
void MD4Digest(const void* data, size_t length, unsigned char digest[16]);
void MD5Digest(const void* data, size_t length, unsigned char digest[16]);

// RFC 2104 with block size 64; a key longer than 64 bytes is replaced by its MD5.
void HmacMD5(const void* text, size_t textLength, const void* key, size_t keyLength, unsigned char digest[16]);

// The 16 bytes as 32 lower-case hex digits and a terminator (33 bytes).
void DigestToHex(const unsigned char digest[16], char hex[33]);
