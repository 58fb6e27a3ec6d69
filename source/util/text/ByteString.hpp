// CByteString: a reference-counted, copy-on-write byte string, and CByteStringArray, an
// ordered array of them. Bytes are in the caller's code page; nothing here interprets
// multi-byte characters.
//
// Thread safety: the reference counts change atomically, so strings that share a block
// may be copied and released on different threads; one string object is used by one
// thread at a time.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "frame/DebugTrace.hpp"  // ORV_PRINTF

class CByteStringArray;

class CByteString {
 public:
  CByteString();
  CByteString(const char* text);  // NOLINT(google-explicit-constructor): null or "" gives the empty string
  CByteString(const char* data, int length);
  CByteString(char ch, int count);
  CByteString(const CByteString& other);
  CByteString(CByteString&& other) noexcept;
  ~CByteString();

  CByteString& operator=(const CByteString& other);  // shares the block
  CByteString& operator=(CByteString&& other) noexcept;
  CByteString& operator=(const char* text);  // copies; null gives the empty string

  CByteString& operator+=(const char* text);
  CByteString& operator+=(char ch);
  CByteString& operator+=(const CByteString& other);
  void Append(const char* data, int length);

  int GetLength() const;
  bool IsEmpty() const { return GetLength() == 0; }
  void Empty();
  // Empty, after overwriting the bytes (OPENSSL_cleanse) when this string alone holds its
  // block: for values that carried a secret. A block other strings share stays theirs.
  void Wipe();
  char GetAt(int index) const;  // 0 for an index outside the string
  void SetAt(int index, char ch);
  char operator[](int index) const { return GetAt(index); }
  operator const char*() const { return m_data; }  // NOLINT(google-explicit-constructor)
  const char* GetString() const { return m_data; }

  // Each returns the 0-based index, or -1.
  int Find(char ch, int start = 0) const;
  int ReverseFind(char ch) const;
  int Find(const char* sub, int start = 0) const;
  int ReverseFind(const char* sub) const;

  // Clamped to the string.
  CByteString Mid(int start, int count) const;
  CByteString Mid(int start) const;
  CByteString Left(int count) const;
  CByteString Right(int count) const;
  CByteString SpanIncluding(const char* set) const;  // leading bytes that are in the set
  CByteString SpanExcluding(const char* set) const;  // leading bytes that are not in it

  void MakeLower();  // ASCII letters only
  void MakeUpper();

  void TrimRight();  // white space as the C isspace classifies it
  void TrimRight(char ch);
  void TrimRight(const char* set);
  void TrimLeft();
  void TrimLeft(char ch);
  void TrimLeft(const char* set);
  void Trim() {
    TrimRight();
    TrimLeft();
  }

  // Every non-overlapping occurrence, left to right; returns how many were replaced.
  int Replace(const char* oldText, const char* newText);
  int Replace(char oldCh, char newCh);

  // printf formatting (the "I64" size prefix means a 64-bit argument). The output is
  // measured before it is written, so it never overruns its block whatever the arguments.
  void Format(const char* format, ...) ORV_PRINTF(2, 3);
  void FormatV(const char* format, va_list args);
  void AppendFormat(const char* format, ...) ORV_PRINTF(2, 3);

  // Writable characters with room for at least minLength bytes and the terminator; the
  // string is private afterwards. ReleaseBuffer sets the length (-1 = up to the first 0).
  char* GetBuffer(int minLength);
  char* GetBuffer() { return GetBuffer(GetLength()); }
  void ReleaseBuffer(int newLength = -1);
  char* GetBufferSetLength(int newLength);
  // While locked, assignment copies the block instead of sharing it.
  char* LockBuffer();
  void UnlockBuffer();

  // Splits at the separator, trims each piece by the set (null = no trimming) and adds
  // the pieces to the emptied array (empty pieces included). Returns the count.
  int Split(char separator, const char* trimSet, CByteStringArray& pieces) const;

  // For tests: whether two strings share one block.
  bool SharesBlockWith(const CByteString& other) const { return m_data == other.m_data; }

  struct Header;  // the block layout; only ByteString.cpp knows it

 private:
  Header* GetHeader() const;
  bool IsShared() const;
  void Release();
  void AllocCopy(CByteString& dest, int copyLen, int copyIndex, int extraLen) const;
  void AssignCopy(const char* data, int length);
  void CopyBeforeWrite();
  void AllocBeforeWrite(int length);
  void EnsureCapacity(int length, bool keep);
  void SetLength(int length);

  char* m_data;  // characters of the block; the header sits just before
};

CByteString operator+(const CByteString& a, const CByteString& b);
CByteString operator+(const CByteString& a, const char* b);
CByteString operator+(const char* a, const CByteString& b);
CByteString operator+(const CByteString& a, char b);
bool operator==(const CByteString& a, const CByteString& b);
bool operator==(const CByteString& a, const char* b);
inline bool operator!=(const CByteString& a, const CByteString& b) { return !(a == b); }
inline bool operator!=(const CByteString& a, const char* b) { return !(a == b); }

// Ordered array of strings; adding shares the string's block.
class CByteStringArray {
 public:
  CByteStringArray();
  CByteStringArray(const CByteStringArray& other);
  CByteStringArray& operator=(const CByteStringArray& other);
  ~CByteStringArray();

  int GetSize() const { return m_count; }
  int GetCount() const { return m_count; }
  bool IsEmpty() const { return m_count == 0; }
  int Add(const CByteString& text);  // returns the new element's index, -1 when out of memory
  const CByteString& GetAt(int index) const;
  CByteString& ElementAt(int index);
  const CByteString& operator[](int index) const { return GetAt(index); }
  CByteString& operator[](int index) { return ElementAt(index); }
  void SetAt(int index, const CByteString& text);
  void RemoveAt(int index);
  void RemoveAll();

 private:
  bool Grow();

  CByteString* m_elements;
  int m_count;
  int m_capacity;
  // What ElementAt hands out for an index outside the array. A member rather than a
  // thread_local static: a thread_local with a destructor pins the library in memory,
  // so dlclose could never unload it.
  CByteString m_outside;
};
