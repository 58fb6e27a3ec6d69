// Base64 (RFC 2045 section 6.8, RFC 4648 section 4 alphabet, "=" padding): block
// functions over memory, a line-at-a-time encoder over a byte source (MIME bodies and
// attachments, 76-character lines), and a hexadecimal dump for trace output.
// Everything here is stateless or per object; safe on any thread.
#pragma once

#include <cstdio>
#include <string>

// Writes 4 * ceil(len / 3) characters, no terminator; nothing for len < 1.
void Base64Encode(const void* src, char* dst, int len);
// The Base64 text of bytes, as one unbroken line (SMTP AUTH arguments, NTLM fields).
std::string Base64Of(const std::string& bytes);
// Decodes len bytes of text, skipping every byte outside the alphabet (padding, line
// breaks, blanks); leftover bits are dropped, so it never fails. Writes at most dstSize
// bytes and never more than len * 3 / 4 (Base64DecodedMaxLength); returns the count, 0
// for len < 1 or dstSize < 1. There is no form without dstSize: text from the network
// must not choose how much is written.
int Base64Decode(const char* src, unsigned char* dst, int len, int dstSize);

// Sizes to reserve.
inline int Base64EncodedLength(int len) { return len < 1 ? 0 : (len + 2) / 3 * 4; }
inline int Base64DecodedMaxLength(int len) { return len < 1 ? 0 : len / 4 * 3 + (len % 4) * 3 / 4; }

// Streaming encoder; a derived class supplies the bytes.
class CBase64 {
 public:
  virtual ~CBase64() = default;
  // The next input byte (0-255), -1 at the end of the input, -2 when it cannot be read.
  virtual int GetByte() = 0;
  // Up to count input bytes into out: the number read, fewer than count only at the end
  // of the input, or -1 when it cannot be read. The sources override this to copy a
  // block at once; the default asks GetByte for each byte.
  virtual int GetBytes(unsigned char* out, int count);
  // Encodes up to outSize / 4 groups of three bytes into out (no terminator). Returns
  // the characters written, 0 at the end of the input, -1 on a read error or when
  // outSize is below 4.
  int EncodeLine(char* out, int outSize);
  // Fills out with whole lines of lineLength characters (a multiple of 4), each ended
  // by CR LF, the last one shorter at the end of the input; as many as fit in outSize.
  // Returns the characters written, 0 at the end of the input, -1 on a read error or
  // when not one line fits.
  int EncodeLines(char* out, int outSize, int lineLength);
};

// Bytes from memory, which the caller keeps alive.
class CBufferBase64 : public CBase64 {
 public:
  CBufferBase64() = default;
  // A negative length measures up to the terminator; a null pointer or an empty result
  // leaves the codec as it was. Rewinds to the start.
  void SetBuffer(const void* data, int length);
  int GetByte() override;
  int GetBytes(unsigned char* out, int count) override;

 private:
  const unsigned char* m_data = nullptr;
  int m_length = 0;
  int m_position = 0;
};

// Bytes from an open stream, which the caller keeps open and closes.
class CFileBase64 : public CBase64 {
 public:
  CFileBase64() = default;
  void SetFile(FILE* stream) { m_stream = stream; }
  int GetByte() override;
  int GetBytes(unsigned char* out, int count) override;

 private:
  FILE* m_stream = nullptr;
};

// Writes each byte as "%02X " and ends the text in place of the last blank. Writes
// nothing when src or dst is null, len is 0 or dstSize < 3 * len + 1. Returns 0.
int HexDump(const void* src, unsigned len, char* dst, unsigned dstSize);
