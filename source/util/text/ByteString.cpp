// CByteString and CByteStringArray. A block is a 12-byte header (reference count,
// length, capacity) followed by the characters and a 0 byte; every empty string points
// at one static block that is never written, counted or freed.
#include "source/util/text/ByteString.hpp"

#include <openssl/crypto.h>

#include <atomic>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

// A copy-on-write string and an array of such strings. A string holds a single pointer to its
// characters, and the header with count, length and capacity lies just before them. Copying raises
// the count, so a method that changes text first obtains a block of its own through
// CopyBeforeWrite, EnsureCapacity or AssignCopy, writes, and then sets length and terminator
// together. Direct access follows the same path: GetBuffer, write, ReleaseBuffer; between
// LockBuffer and UnlockBuffer the block is marked so that copies duplicate the text. The array
// builds its strings in raw memory and destroys them by hand.
struct CByteString::Header {
  std::atomic<int> refs;  // -1: locked by an open buffer, never shared
  int length;
  int capacity;
  char* Data() { return reinterpret_cast<char*>(this + 1); }
};

namespace {

using Header = CByteString::Header;
// Data() is the address right after the header, and in EmptyBlock that must be the terminator. A
// header of another size or padding would break that match.
static_assert(sizeof(std::atomic<int>) == 4 && sizeof(int) == 4, "12-byte block header");

constexpr int kLockedRefs = -1;
// Largest capacity whose block size (capacity + header + terminator) still fits an int.
constexpr int kMaxCapacity = INT_MAX - 64;

// The terminator sits where header.Data() points, so an empty string reads as "" without an
// allocation. The static block is recognised by its address, not by its count of 1.
struct EmptyBlock {
  Header header;
  char terminator;
};
EmptyBlock g_emptyBlock = {{{1}, 0, 0}, 0};

char* EmptyData() { return g_emptyBlock.header.Data(); }

// Returns a block with count 1 that the caller owns, or nullptr for a bad capacity or when memory
// runs out. A capacity of 5 takes 5 + 12 + 1 = 18 bytes. It has to come from malloc, because
// EnsureCapacity grows blocks with realloc and FreeBlock ends them with free.
Header* NewBlock(int capacity) {
  if (capacity < 0 || capacity > kMaxCapacity) return nullptr;
  void* memory = std::malloc(static_cast<size_t>(capacity) + sizeof(Header) + 1);
  if (memory == nullptr) return nullptr;
  Header* header = new (memory) Header;
  header->refs.store(1, std::memory_order_relaxed);
  header->length = 0;
  header->capacity = capacity;
  header->Data()[0] = 0;
  return header;
}

void FreeBlock(Header* header) {
  header->~Header();
  std::free(header);
}

// strlen bounded by an int length.
int MeasureText(const char* text) {
  if (text == nullptr) return 0;
  size_t length = std::strlen(text);
  return length > static_cast<size_t>(kMaxCapacity) ? kMaxCapacity : static_cast<int>(length);
}

// strchr also finds the terminator of set, so without the test for 0 a zero byte in the text would
// count as a member of every set.
bool InSet(const char* set, char ch) { return ch != 0 && std::strchr(set, ch) != nullptr; }

// Rewrites the conversions that the C library here would not take as the format means
// them: the "I64"/"I32"/"I" size prefixes, "%n" (which would write through an argument;
// it prints nothing instead) and positional or unknown conversions (printed literally).
// Returns false when the format needs no change.
bool TranslateFormat(const char* format, std::string* out) {
  bool changed = false;
  const char* copied = format;  // start of the text not yet appended to *out
  const char* p = format;
  // Appends the pending original text up to upTo. Each rewrite below flushes, appends its
  // substitute and moves copied past what it replaced, so "%I64d" becomes "%" + "ll" + "d".
  auto flush = [&](const char* upTo) {
    out->append(copied, static_cast<size_t>(upTo - copied));
    copied = upTo;
  };
  while (*p != 0) {
    if (*p != '%') {
      ++p;
      continue;
    }
    const char* spec = p++;
    if (*p == '%') {
      ++p;
      continue;
    }
    while (*p != 0 && std::strchr("-+ #0'", *p) != nullptr) ++p;
    // In "%1$d" the digits end at '$', which marks an argument position rather than a width. The
    // whole is then printed as it stands, by way of "%%1$d".
    bool positional = false;
    if (*p == '*') {
      ++p;
    } else {
      while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
      if (*p == '$') positional = true;
    }
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        ++p;
      } else {
        while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
      }
    }
    const char* size = p;
    const char* replacement = nullptr;  // for the size prefix
    // The longer prefixes are tested first, since a plain 'I' would match them too. "%I32d"
    // becomes "%d" and "%Id" becomes "%zd".
    if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
      replacement = "ll";
      p += 3;
    } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
      replacement = "";
      p += 3;
    } else if (p[0] == 'I') {
      replacement = "z";
      p += 1;
    } else {
      while (*p != 0 && std::strchr("hlLqjzt", *p) != nullptr) ++p;
    }
    const char conversion = *p;
    const bool known = conversion != 0 && std::strchr("diouxXcCsSpnfFeEgGaA", conversion) != nullptr;
    if (positional || !known) {
      // Literal text: double the percent sign, keep the rest.
      flush(spec);
      out->append("%%");
      copied = spec + 1;
      changed = true;
      // When the format ends inside a conversion, as in "50%", p stays on the terminator so that
      // the outer loop stops there.
      if (conversion != 0) ++p;
      continue;
    }
    if (conversion == 'n') {
      flush(spec);
      out->append("%.0s");  // consumes the pointer, prints nothing
      copied = ++p;
      changed = true;
      continue;
    }
    if (replacement != nullptr) {
      flush(size);
      out->append(replacement);
      copied = p;
      changed = true;
    } else if (size + 1 == p && *size == 'h' && (conversion == 's' || conversion == 'c')) {
      flush(size);  // "%hs" is a narrow string
      copied = p;
      changed = true;
    }
    ++p;
  }
  // Without a rewrite nothing is flushed, *out stays untouched and the caller goes on with its own
  // format.
  if (changed) flush(p);
  return changed;
}

}  // namespace

// Works for the static block as well, so m_data must point behind a header at all times and is
// never null.
CByteString::Header* CByteString::GetHeader() const { return reinterpret_cast<Header*>(m_data) - 1; }

// The static block counts as shared because it must not be written; a locked block (-1) does not.
// The acquire load pairs with the release in Release(): whoever sees the count drop to 1 also sees
// the other owners finished with the text.
bool CByteString::IsShared() const {
  return m_data == EmptyData() || GetHeader()->refs.load(std::memory_order_acquire) > 1;
}

CByteString::CByteString() : m_data(EmptyData()) {}

// m_data has to be valid before AssignCopy runs, as that looks at the current block first. If the
// allocation fails, the string simply stays empty.
CByteString::CByteString(const char* text) : m_data(EmptyData()) { AssignCopy(text, MeasureText(text)); }

// The length is taken as given, so zero bytes inside the data are kept.
CByteString::CByteString(const char* data, int length) : m_data(EmptyData()) {
  if (data != nullptr && length > 0) AssignCopy(data, length);
}

CByteString::CByteString(char ch, int count) : m_data(EmptyData()) {
  if (count <= 0) return;
  Header* header = NewBlock(count);
  if (header == nullptr) return;
  m_data = header->Data();
  std::memset(m_data, static_cast<unsigned char>(ch), static_cast<size_t>(count));
  SetLength(count);
}

// Starts empty and lets the assignment decide between sharing the block and copying a locked one.
CByteString::CByteString(const CByteString& other) : m_data(EmptyData()) { *this = other; }

// The reference changes hands, so the count stays as it is and other is left empty.
CByteString::CByteString(CByteString&& other) noexcept : m_data(other.m_data) { other.m_data = EmptyData(); }

CByteString::~CByteString() { Release(); }

// Drops this string's reference and leaves it on the static block, so callers set m_data
// afterwards. fetch_sub returns the count before the subtraction: 1 means this was the last owner,
// which frees the block.
void CByteString::Release() {
  if (m_data == EmptyData()) return;
  Header* header = GetHeader();
  m_data = EmptyData();
  // A locked block belongs to this string alone.
  if (header->refs.load(std::memory_order_relaxed) == kLockedRefs ||
      header->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    FreeBlock(header);
  }
}

CByteString& CByteString::operator=(const CByteString& other) {
  if (this == &other || m_data == other.m_data) return *this;
  if (other.m_data == EmptyData()) {
    Release();
    return *this;
  }
  // A locked block may be written through its open buffer at any time, so it is never shared: a
  // locked source is copied. A locked target is copied into as well, which keeps its buffer at the
  // same address while the capacity suffices.
  const bool otherLocked = other.GetHeader()->refs.load(std::memory_order_relaxed) == kLockedRefs;
  const bool selfLocked = m_data != EmptyData() && GetHeader()->refs.load(std::memory_order_relaxed) == kLockedRefs;
  if (otherLocked || selfLocked) {
    AssignCopy(other.m_data, other.GetLength());
    return *this;
  }
  // Relaxed order is enough here, since other's own reference keeps the block alive while the
  // count rises.
  other.GetHeader()->refs.fetch_add(1, std::memory_order_relaxed);
  Release();
  m_data = other.m_data;
  return *this;
}

CByteString& CByteString::operator=(CByteString&& other) noexcept {
  // Without this test a move onto itself would release the text it is about to take.
  if (this != &other) {
    Release();
    m_data = other.m_data;
    other.m_data = EmptyData();
  }
  return *this;
}

CByteString& CByteString::operator=(const char* text) {
  AssignCopy(text, MeasureText(text));
  return *this;
}

// Copies length bytes, which may lie inside this string's own block.
void CByteString::AssignCopy(const char* data, int length) {
  if (data == nullptr || length <= 0) {
    // A private block is kept with length 0 so that its room can be used again. A string can
    // therefore be empty without pointing at the static block: comparing with EmptyData() is no
    // test for emptiness.
    if (m_data != EmptyData() && !IsShared()) {
      SetLength(0);
    } else {
      Release();
    }
    return;
  }
  if (m_data != EmptyData() && !IsShared() && GetHeader()->capacity >= length) {
    std::memmove(m_data, data, static_cast<size_t>(length));
    SetLength(length);
    return;
  }
  // The new block is filled before the old one is released, because data may point into the old
  // one. When the allocation fails the old text stays.
  Header* header = NewBlock(length);
  if (header == nullptr) return;
  std::memcpy(header->Data(), data, static_cast<size_t>(length));
  Release();
  m_data = header->Data();
  SetLength(length);
}

// Needs a private block and a length within its capacity; the terminator goes into the extra byte
// that NewBlock reserves, so length == capacity is allowed. The static block is left alone.
void CByteString::SetLength(int length) {
  if (m_data == EmptyData()) return;
  GetHeader()->length = length;
  m_data[length] = 0;
}

// Makes the block private with room for length bytes; keep preserves the contents.
void CByteString::EnsureCapacity(int length, bool keep) {
  // Reports no failure: on a bad length or lack of memory the string stays as it was, so callers
  // check the capacity afterwards. A private block that is large enough is left as it is, with its
  // text even when keep is false, and is never made smaller.
  if (length < 0 || length > kMaxCapacity) return;
  if (m_data != EmptyData() && !IsShared()) {
    Header* header = GetHeader();
    if (header->capacity >= length) return;
    if (keep) {
      // realloc may move the block, so m_data is set anew and pointers handed out earlier no
      // longer hold. This is allowed only for a private block, as other owners would keep the old
      // address.
      void* grown = std::realloc(header, static_cast<size_t>(length) + sizeof(Header) + 1);
      if (grown == nullptr) return;
      header = static_cast<Header*>(grown);
      header->capacity = length;
      m_data = header->Data();
      return;
    }
  }
  // Reached for a shared or static block, or when the old text need not survive. Without keep the
  // new block starts with length 0.
  Header* header = NewBlock(length);
  if (header == nullptr) return;
  int oldLength = GetLength();
  if (keep && oldLength > 0) {
    int copy = oldLength < length ? oldLength : length;
    std::memcpy(header->Data(), m_data, static_cast<size_t>(copy));
    header->length = copy;
    header->Data()[copy] = 0;
  }
  Release();
  m_data = header->Data();
}

// Gives this string its own copy when others hold the block. The static block is skipped, as it
// has no characters to change. The copy may lie elsewhere, so callers must read m_data again, and
// its capacity is just the length, without the old spare room.
void CByteString::CopyBeforeWrite() {
  if (m_data == EmptyData() || !IsShared()) return;
  int length = GetLength();
  Header* header = NewBlock(length);
  if (header == nullptr) return;
  std::memcpy(header->Data(), m_data, static_cast<size_t>(length) + 1);
  header->length = length;
  Release();
  m_data = header->Data();
}

void CByteString::AllocBeforeWrite(int length) { EnsureCapacity(length, false); }

void CByteString::Append(const char* data, int length) {
  if (data == nullptr || length <= 0) return;
  int oldLength = GetLength();
  // Written as a subtraction because oldLength + length could overflow an int. A result that would
  // be too long leaves the string unchanged.
  if (length > kMaxCapacity - oldLength) return;
  int newLength = oldLength + length;
  // The source may be this string's own characters, which a reallocation moves.
  const bool inside = m_data != EmptyData() && data >= m_data && data <= m_data + oldLength;
  // Remembered as a distance, since the address changes with the block. Appending from position 1
  // of "abcd" stores 1, and the source is then read at m_data + 1 in the new block.
  const ptrdiff_t offset = inside ? data - m_data : 0;
  if (m_data == EmptyData() || IsShared() || GetHeader()->capacity < newLength) {
    // Grow by half again so that a loop of appends stays linear.
    long long wanted = static_cast<long long>(oldLength) + oldLength / 2;
    // With 100 characters, adding 1 reserves 150, while adding 80 reserves exactly 180, as that
    // exceeds 150.
    int capacity = wanted > newLength ? static_cast<int>(wanted < kMaxCapacity ? wanted : kMaxCapacity) : newLength;
    // The first write to an empty or shared string reserves only what it needs; the extra room
    // starts with the next growth.
    if (m_data == EmptyData() || IsShared()) capacity = newLength;
    EnsureCapacity(capacity, true);
    if (GetHeader()->capacity < newLength || m_data == EmptyData()) return;  // out of memory
  }
  if (inside) data = m_data + offset;
  std::memmove(m_data + oldLength, data, static_cast<size_t>(length));
  SetLength(newLength);
}

CByteString& CByteString::operator+=(const char* text) {
  Append(text, MeasureText(text));
  return *this;
}

CByteString& CByteString::operator+=(char ch) {
  Append(&ch, 1);
  return *this;
}

CByteString& CByteString::operator+=(const CByteString& other) {
  // An empty string can take over other's block by reference instead of copying the text.
  if (IsEmpty() && other.m_data != EmptyData()) return *this = other;
  // For s += s the second reference makes the block shared, so Append moves s to a new block while
  // keep still holds the old text to read from.
  CByteString keep(other);  // other may be *this
  Append(keep.m_data, keep.GetLength());
  return *this;
}

int CByteString::GetLength() const { return GetHeader()->length; }

// Gives the block back, unlike assigning "", which keeps a private one for reuse.
void CByteString::Empty() { Release(); }

void CByteString::Wipe() {
  // OPENSSL_cleanse is used because a compiler may drop a memset on memory that is freed next. It
  // covers the capacity, not just the length, to reach what a longer earlier text left behind. A
  // shared block is not overwritten, since other strings still read it.
  if (m_data != EmptyData() && !IsShared()) OPENSSL_cleanse(m_data, static_cast<size_t>(GetHeader()->capacity));
  Release();
}

char CByteString::GetAt(int index) const {
  if (index < 0 || index >= GetLength()) return 0;
  return m_data[index];
}

void CByteString::SetAt(int index, char ch) {
  if (index < 0 || index >= GetLength()) return;
  CopyBeforeWrite();
  m_data[index] = ch;
}

// Searches by length, so a zero byte inside the text can be found but the terminator cannot. A
// negative start means 0.
int CByteString::Find(char ch, int start) const {
  int length = GetLength();
  if (start < 0) start = 0;
  if (start >= length) return -1;
  const void* hit = std::memchr(m_data + start, static_cast<unsigned char>(ch), static_cast<size_t>(length - start));
  return hit == nullptr ? -1 : static_cast<int>(static_cast<const char*>(hit) - m_data);
}

int CByteString::ReverseFind(char ch) const {
  for (int i = GetLength() - 1; i >= 0; --i) {
    if (m_data[i] == ch) return i;
  }
  return -1;
}

int CByteString::Find(const char* sub, int start) const {
  if (sub == nullptr) return -1;
  int length = GetLength();
  if (start < 0) start = 0;
  // start may equal the length here, unlike in the search for a character, so that an empty sub is
  // found at the very end.
  if (start > length) return -1;
  size_t subLength = std::strlen(sub);
  if (subLength == 0) return start;
  if (subLength > static_cast<size_t>(length - start)) return -1;
  // The last place where sub still fits: offset 3 for 5 characters and a sub of 2. memchr jumps to
  // the next match of the first character up to and including this place, so memcmp never reads
  // past the text.
  const char* end = m_data + length - subLength;
  for (const char* p = m_data + start; p <= end; ++p) {
    p = static_cast<const char*>(std::memchr(p, static_cast<unsigned char>(sub[0]), static_cast<size_t>(end - p) + 1));
    if (p == nullptr) return -1;
    if (std::memcmp(p, sub, subLength) == 0) return static_cast<int>(p - m_data);
  }
  return -1;
}

// Tries the places from the last that fits down to 0. An empty sub matches at once and gives the
// length.
int CByteString::ReverseFind(const char* sub) const {
  if (sub == nullptr) return -1;
  size_t subLength = std::strlen(sub);
  int length = GetLength();
  if (subLength > static_cast<size_t>(length)) return -1;
  for (int i = length - static_cast<int>(subLength); i >= 0; --i) {
    if (std::memcmp(m_data + i, sub, subLength) == 0) return i;
  }
  return -1;
}

// Out-of-range arguments are clamped, not refused. The count is compared with length - start
// because start + count could overflow when Mid(start) passes INT_MAX. The whole string is
// returned by sharing its block.
CByteString CByteString::Mid(int start, int count) const {
  int length = GetLength();
  if (start < 0) start = 0;
  if (count < 0) count = 0;
  if (start >= length || count == 0) return CByteString();
  if (count > length - start) count = length - start;
  if (start == 0 && count == length) return *this;
  return CByteString(m_data + start, count);
}

CByteString CByteString::Mid(int start) const { return Mid(start, INT_MAX); }

CByteString CByteString::Left(int count) const { return Mid(0, count); }

// "abcde" with count 2 becomes Mid(3, 2); clamping first keeps the start from going below 0.
CByteString CByteString::Right(int count) const {
  int length = GetLength();
  if (count < 0) count = 0;
  if (count > length) count = length;
  return Mid(length - count, count);
}

CByteString CByteString::SpanIncluding(const char* set) const {
  if (set == nullptr) return CByteString();
  int n = 0;
  while (n < GetLength() && InSet(set, m_data[n])) ++n;
  return Left(n);
}

// A null set excludes nothing and gives the whole string, whereas SpanIncluding gives an empty
// one.
CByteString CByteString::SpanExcluding(const char* set) const {
  if (set == nullptr) return *this;
  int n = 0;
  while (n < GetLength() && !InSet(set, m_data[n])) ++n;
  return Left(n);
}

// Changes ASCII letters only, whatever the locale. The outer loop just reads, so a string without
// capitals keeps its shared block; at the first capital the block is made private and the inner
// loop finishes the text with the same index.
void CByteString::MakeLower() {
  int length = GetLength();
  for (int i = 0; i < length; ++i) {
    if (m_data[i] >= 'A' && m_data[i] <= 'Z') {
      CopyBeforeWrite();
      for (; i < length; ++i) {
        if (m_data[i] >= 'A' && m_data[i] <= 'Z') m_data[i] = static_cast<char>(m_data[i] + ('a' - 'A'));
      }
    }
  }
}

void CByteString::MakeUpper() {
  int length = GetLength();
  for (int i = 0; i < length; ++i) {
    if (m_data[i] >= 'a' && m_data[i] <= 'z') {
      CopyBeforeWrite();
      for (; i < length; ++i) {
        if (m_data[i] >= 'a' && m_data[i] <= 'z') m_data[i] = static_cast<char>(m_data[i] - ('a' - 'A'));
      }
    }
  }
}

namespace {

// This and StrippedLeft only measure, so the trim methods can return before copying a shared block
// when there is nothing to cut.
template <typename Pred>
int KeptRight(const char* data, int length, Pred strip) {
  while (length > 0 && strip(data[length - 1])) --length;
  return length;
}

template <typename Pred>
int StrippedLeft(const char* data, int length, Pred strip) {
  int n = 0;
  while (n < length && strip(data[n])) ++n;
  return n;
}

// isspace is defined for unsigned char values and EOF only; a negative char passed directly would
// be undefined.
bool IsCSpace(char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; }

}  // namespace

// Macros, since each expands to a whole method body and its return leaves the trim method itself.
#define ORV_TRIM_RIGHT(pred)                    \
  int kept = KeptRight(m_data, GetLength(), pred); \
  if (kept == GetLength()) return;              \
  CopyBeforeWrite();                            \
  SetLength(kept);

// For "  ab" the cut is 2: two characters move to the front, in overlapping memory, and the length
// becomes 2.
#define ORV_TRIM_LEFT(pred)                                                      \
  int length = GetLength();                                                      \
  int cut = StrippedLeft(m_data, length, pred);                                  \
  if (cut == 0) return;                                                          \
  CopyBeforeWrite();                                                             \
  std::memmove(m_data, m_data + cut, static_cast<size_t>(length - cut));         \
  SetLength(length - cut);

void CByteString::TrimRight() { ORV_TRIM_RIGHT(IsCSpace) }
void CByteString::TrimRight(char ch) { ORV_TRIM_RIGHT([ch](char c) { return c == ch; }) }
void CByteString::TrimRight(const char* set) {
  if (set == nullptr) return;
  ORV_TRIM_RIGHT([set](char c) { return InSet(set, c); })
}
void CByteString::TrimLeft() { ORV_TRIM_LEFT(IsCSpace) }
void CByteString::TrimLeft(char ch) { ORV_TRIM_LEFT([ch](char c) { return c == ch; }) }
void CByteString::TrimLeft(const char* set) {
  if (set == nullptr) return;
  ORV_TRIM_LEFT([set](char c) { return InSet(set, c); })
}

#undef ORV_TRIM_RIGHT
#undef ORV_TRIM_LEFT

// Counts the matches first, then builds the result in one allocation of the exact size. A null
// newText removes the matches. Returns 0 with the string unchanged when nothing matches, the
// result would be too long or memory runs out.
int CByteString::Replace(const char* oldText, const char* newText) {
  if (oldText == nullptr || oldText[0] == 0) return 0;
  const int oldLength = MeasureText(oldText);
  const int newLength = MeasureText(newText);
  int count = 0;
  // The search goes on behind each match, so matches do not overlap: "aa" occurs once in "aaa".
  for (int at = Find(oldText, 0); at >= 0; at = Find(oldText, at + oldLength)) ++count;
  if (count == 0) return 0;
  // "a-b-c" with "-" made "--" gives 5 + 2 * (2 - 1) = 7. The product is computed in long long, as
  // it can exceed an int.
  long long resultLength = GetLength() + static_cast<long long>(count) * (newLength - oldLength);
  if (resultLength > kMaxCapacity) return 0;
  // Built apart from *this, so oldText and newText may point into this string until the move at
  // the end.
  CByteString result;
  result.EnsureCapacity(static_cast<int>(resultLength), false);
  if (result.m_data == EmptyData() && resultLength > 0) return 0;
  int from = 0;
  for (int at = Find(oldText, 0); at >= 0; at = Find(oldText, from)) {
    result.Append(m_data + from, at - from);
    result.Append(newText, newLength);
    from = at + oldLength;
  }
  result.Append(m_data + from, GetLength() - from);
  *this = std::move(result);
  return count;
}

int CByteString::Replace(char oldCh, char newCh) {
  int count = 0;
  for (int i = Find(oldCh, 0); i >= 0; i = Find(oldCh, i + 1)) {
    // Only the first hit makes the block private; a search without a hit leaves it shared.
    if (count++ == 0) CopyBeforeWrite();
    m_data[i] = newCh;
  }
  return count;
}

void CByteString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CByteString::AppendFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // Formatted separately, so that an argument may be this string's own text.
  CByteString tail;
  tail.FormatV(format, args);
  va_end(args);
  Append(tail.m_data, tail.GetLength());  // tail is never *this, so no keep-alive copy is needed
}

void CByteString::FormatV(const char* format, va_list args) {
  if (format == nullptr) {
    Empty();
    return;
  }
  // Must live until the last vsnprintf, since format may point into it.
  std::string translated;
  if (TranslateFormat(format, &translated)) format = translated.c_str();
  // Most results are short: format once on the stack, measure exactly otherwise.
  char small[256];
  // vsnprintf uses up the va_list it is given, so each of the two passes works on its own copy of
  // args.
  va_list first;
  va_copy(first, args);
  int length = std::vsnprintf(small, sizeof small, format, first);
  va_end(first);
  if (length <= 0 || length > kMaxCapacity) {
    Empty();
    return;
  }
  // The returned length leaves out the terminator: 255 characters still fit into small, 256 need
  // the second pass.
  if (static_cast<size_t>(length) < sizeof small) {
    AssignCopy(small, length);
    return;
  }
  Header* header = NewBlock(length);
  if (header == nullptr) return;
  va_list second;
  va_copy(second, args);
  int written = std::vsnprintf(header->Data(), static_cast<size_t>(length) + 1, format, second);
  va_end(second);
  if (written < 0 || written > length) written = length;  // vsnprintf never passes length + 1
  header->length = written;
  header->Data()[written] = 0;
  // The old block goes only after the formatting, as an argument may have pointed into it.
  Release();
  m_data = header->Data();
}

// Returns the characters of a private block with room for minLength, or nullptr when memory runs
// out. The current text is kept and the length is not changed, so the caller ends its writing with
// ReleaseBuffer. The pointer holds until the string next changes its block.
char* CByteString::GetBuffer(int minLength) {
  if (minLength < GetLength()) minLength = GetLength();
  if (m_data == EmptyData()) {
    Header* header = NewBlock(minLength);
    if (header == nullptr) return nullptr;
    m_data = header->Data();
    return m_data;
  }
  EnsureCapacity(minLength, true);
  CopyBeforeWrite();
  if (GetHeader()->capacity < minLength) return nullptr;
  return m_data;
}

void CByteString::ReleaseBuffer(int newLength) {
  if (m_data == EmptyData()) return;
  CopyBeforeWrite();
  int capacity = GetHeader()->capacity;
  // A negative length means up to the first zero byte; strnlen stops at the capacity if the caller
  // wrote none.
  if (newLength < 0) {
    newLength = static_cast<int>(strnlen(m_data, static_cast<size_t>(capacity)));
  }
  if (newLength > capacity) newLength = capacity;
  SetLength(newLength);
}

// The length is set before the caller writes, so characters beyond the old text are undefined
// until filled in.
char* CByteString::GetBufferSetLength(int newLength) {
  if (newLength < 0) newLength = 0;
  char* buffer = GetBuffer(newLength);
  if (buffer != nullptr) SetLength(newLength);
  return buffer;
}

// The block is private after GetBuffer, so its count can be replaced by the lock mark without
// losing other owners.
char* CByteString::LockBuffer() {
  char* buffer = GetBuffer(0);
  if (buffer != nullptr) GetHeader()->refs.store(kLockedRefs, std::memory_order_relaxed);
  return buffer;
}

void CByteString::UnlockBuffer() {
  if (m_data == EmptyData()) return;
  // Swaps -1 for 1 and leaves every other count alone, so a call without a lock does not disturb a
  // shared block. A variable is needed because the exchange stores the count it found there.
  int locked = kLockedRefs;
  GetHeader()->refs.compare_exchange_strong(locked, 1, std::memory_order_relaxed);
}

int CByteString::Split(char separator, const char* trimSet, CByteStringArray& pieces) const {
  pieces.RemoveAll();
  CByteString text(*this);
  // Trailing separators are cut and one is put back, so that each piece, the last included, ends
  // at a separator: "a,b,," becomes "a,b," and gives two pieces. Empty pieces in the middle stay,
  // so "a,,b" gives three.
  text.TrimRight(separator);
  text += separator;
  int at = text.Find(separator, 0);
  // An empty text is now just the separator and gives no pieces.
  if (at <= 0) return 0;
  int start = 0;
  while (at >= 0) {
    CByteString piece = text.Mid(start, at - start);
    if (trimSet != nullptr) {
      piece.TrimLeft(trimSet);
      piece.TrimRight(trimSet);
    }
    pieces.Add(piece);
    start = at + 1;
    at = text.Find(separator, start);
  }
  return pieces.GetSize();
}

CByteString operator+(const CByteString& a, const CByteString& b) {
  CByteString result;
  // Reserves room for both parts at once, so the two appends need no further allocation.
  char* buffer = result.GetBuffer(a.GetLength() + b.GetLength());
  if (buffer == nullptr) return result;
  result.ReleaseBuffer(0);
  result.Append(a.GetString(), a.GetLength());
  result.Append(b.GetString(), b.GetLength());
  return result;
}

CByteString operator+(const CByteString& a, const char* b) {
  CByteString result(a);
  result += b;
  return result;
}

CByteString operator+(const char* a, const CByteString& b) {
  CByteString result(a);
  result += b;
  return result;
}

CByteString operator+(const CByteString& a, char b) {
  CByteString result(a);
  result += b;
  return result;
}

// Compares by length and bytes, so zero bytes inside the text count too.
bool operator==(const CByteString& a, const CByteString& b) {
  return a.GetLength() == b.GetLength() && std::memcmp(a.GetString(), b.GetString(), static_cast<size_t>(a.GetLength())) == 0;
}

bool operator==(const CByteString& a, const char* b) {
  if (b == nullptr) return a.IsEmpty();
  size_t length = std::strlen(b);
  return static_cast<size_t>(a.GetLength()) == length && std::memcmp(a.GetString(), b, length) == 0;
}

// ---- CByteStringArray: slots hold one pointer each, so growing may move them bytewise.

namespace {
constexpr int kArrayGrowBy = 64;
}

CByteStringArray::CByteStringArray() : m_elements(nullptr), m_count(0), m_capacity(0) { Grow(); }

CByteStringArray::CByteStringArray(const CByteStringArray& other) : CByteStringArray() { *this = other; }

CByteStringArray& CByteStringArray::operator=(const CByteStringArray& other) {
  if (this == &other) return *this;
  RemoveAll();
  for (int i = 0; i < other.m_count; ++i) Add(other.m_elements[i]);
  return *this;
}

// free runs no destructors, so the strings release their blocks first.
CByteStringArray::~CByteStringArray() {
  RemoveAll();
  std::free(m_elements);
}

bool CByteStringArray::Grow() {
  // Keeps the size in bytes of the enlarged array within an int.
  if (m_capacity > INT_MAX / static_cast<int>(sizeof(CByteString)) - kArrayGrowBy) return false;
  int capacity = m_capacity + kArrayGrowBy;
  void* grown = std::realloc(static_cast<void*>(m_elements), static_cast<size_t>(capacity) * sizeof(CByteString));
  if (grown == nullptr) return false;
  m_elements = static_cast<CByteString*>(grown);
  m_capacity = capacity;
  return true;
}

int CByteStringArray::Add(const CByteString& text) {
  if (m_count == m_capacity && !Grow()) return -1;
  // The slot is raw memory, so the string is constructed in place; an assignment would first read
  // a string that does not exist.
  new (&m_elements[m_count]) CByteString(text);
  return m_count++;
}

const CByteString& CByteStringArray::GetAt(int index) const {
  static const CByteString kNone;
  if (index < 0 || index >= m_count) return kNone;
  return m_elements[index];
}

CByteString& CByteStringArray::ElementAt(int index) {
  if (index < 0 || index >= m_count) {
    // Emptied on each call, so that what a caller wrote through an earlier out-of-range reference
    // does not show up. All such references name the same object.
    m_outside.Empty();
    return m_outside;
  }
  return m_elements[index];
}

void CByteStringArray::SetAt(int index, const CByteString& text) {
  if (index >= 0 && index < m_count) m_elements[index] = text;
}

void CByteStringArray::RemoveAt(int index) {
  if (index < 0 || index >= m_count) return;
  // The element is destroyed first, then the ones behind it move down bytewise: with 5 elements,
  // removing index 1 moves 3. The old last slot keeps stale bytes, but the smaller count puts it
  // outside the array, so no string is destroyed twice.
  m_elements[index].~CByteString();
  std::memmove(static_cast<void*>(&m_elements[index]), static_cast<void*>(&m_elements[index + 1]),
               static_cast<size_t>(m_count - index - 1) * sizeof(CByteString));
  --m_count;
}

// The slots stay allocated for the next Add.
void CByteStringArray::RemoveAll() {
  for (int i = 0; i < m_count; ++i) m_elements[i].~CByteString();
  m_count = 0;
}
