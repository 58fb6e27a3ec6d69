// CCharsetConverter: ICU's common library bound at run time. Its exported names carry
// the library's version ("ucnv_open_72"); the suffix is found from the plain name, the
// major number in the file name or in the loaded file's real path, then by trying the
// versions ICU has shipped.
#include "source/util/text/CharsetConverter.hpp"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "frame/DebugTrace.hpp"
#include "frame/Locks.hpp"
#include "source/util/text/Base64.hpp"

namespace {

constexpr const char* kDefaultLibrary = "libicuuc.so.72";
constexpr const char* kLibraryEnv = "ORVNOTIFY_ICU_LIBRARY";
// Bounds of the last-resort search in BindEntryPoints, both ends included: 99 down to 44 gives 56
// suffixes. A library outside this range can still be bound if its plain names are exported or its
// number is read from a file name.
constexpr int kOldestIcuMajor = 44;
constexpr int kNewestIcuMajor = 99;
// Longest source: its UTF-16 buffer (2 * length + 2 units) must fit an int.
constexpr int kMaxSourceLength = (0x7FFFFFFF / 4) - 4;

CCharsetConverter* g_instance = nullptr;  // guarded by CovLock()

// The lock is a function-local static, so it is built on the first call and is ready even for a
// caller that runs during static initialisation.
CCriticalSection& CovLock() {
  // Destroyed after the library's unload step has destroyed the converter (source/library/Library.cpp).
  static CCriticalSection lock("COV");
  return lock;
}

// "_72" from ".../libicuuc.so.72.1" or "icuuc72.dll"; "" when there is no number.
std::string MajorSuffix(const std::string& path) {
  // Directories are cut off first, so a digit in a folder name cannot be taken for the version.
  // For "/usr/lib/libicuuc.so.72.1" the base is "libicuuc.so.72.1".
  std::string base = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
  size_t at = base.find(".so.");
  // After ".so." the number must start at once: in "libicuuc.so.72.1" the match is at 8, the
  // digits start at 12 and end at 14, giving "_72". Without ".so." the first digit anywhere
  // counts, so "icuuc72.dll" also gives "_72", and "libicuuc.so" gives "".
  at = at != std::string::npos ? at + 4 : base.find_first_of("0123456789");
  if (at == std::string::npos || at >= base.size() || !std::isdigit(static_cast<unsigned char>(base[at]))) return "";
  size_t end = at;
  while (end < base.size() && std::isdigit(static_cast<unsigned char>(base[end]))) ++end;
  return "_" + base.substr(at, end - at);
}

bool IsFailure(int status) { return status > 0; }  // ICU: warnings are negative

// Hex dump for the trace, built only when level 3 is on.
std::string DumpOf(const void* data, int length) {
  // Convert calls this whatever the trace level, since arguments are evaluated before DebugTrace
  // runs; returning early here spares it the buffer and the dump.
  if (length <= 0 || DebugTraceLevel() < ORV_TRACE_INFO) return "";
  // Room for three characters per byte and a terminator, so 4 bytes get 13. The zero fill lets
  // strlen below find the end of what was written.
  std::string out(3 * static_cast<size_t>(length) + 1, '\0');
  HexDump(data, static_cast<unsigned>(length), &out[0], static_cast<unsigned>(out.size()));
  out.resize(std::strlen(out.c_str()));
  return out;
}

}  // namespace

// Failure is reported through error and m_state, not by an exception. An object that failed can
// still be destroyed, and its conversions return kNotLoaded because they check the state before
// using a function pointer.
CCharsetConverter::CCharsetConverter(int* error, int binding, const char* libraryName) {
  int ignored = 0;
  if (error == nullptr) error = &ignored;
  *error = 0;
  m_state = kStateReady;
  // Any binding other than 1 or 2 is treated as 1.
  m_binding = (binding == 1 || binding == 2) ? binding : 1;
  const char* name = libraryName;
  if (name == nullptr || name[0] == 0) {
    const char* configured = std::getenv(kLibraryEnv);
    name = (configured != nullptr && configured[0] != 0) ? configured : kDefaultLibrary;
  }
  // A private copy, cut to 1023 characters and a terminator, so the caller's string or the
  // environment value need not outlive this call.
  std::snprintf(m_libraryName, sizeof m_libraryName, "%s", name);

  const char* label = "CCharsetConverter::CCharsetConverter";
  int pathError = 0;
  std::string executable = GetExecutablePath(&pathError);
  if (!executable.empty()) {
    DebugTrace(ORV_TRACE_ERROR, label, "GetModuleFileName(\"%s\") \n", executable.c_str());
    // A bare file name is found on the system's library search path.
    DebugTrace(ORV_TRACE_ERROR, label, "GetICUModuleFileName(\"%s\") \n", m_libraryName);
  } else {
    DebugTrace(ORV_TRACE_ERROR, label, "GetModuleFileName LastError(\"%d\") \n", pathError);
  }
  // ICU keeps its converter cache in its own globals and frees it only in u_cleanup;
  // unmapping the library would lose that memory on every unload, so it stays mapped.
  if (!m_module.Open(m_libraryName, true)) {
    DebugTrace(ORV_TRACE_ERROR, label, "LoadLibrary(\"%s\") failed\n", m_libraryName);
    m_state = kStateNotLoaded;
    *error = kNotLoaded;
    return;
  }
  DebugTrace(ORV_TRACE_ERROR, label, "LoadLibrary(\"%s\") succeed\n", m_libraryName);
  if (!BindEntryPoints()) {
    DebugTrace(ORV_TRACE_ERROR, label, "GetProcAddress() failed\n");
    m_state = kStateEntryMissing;
    *error = kEntryMissing;
  }
}

// Builds an ordered list of candidate suffixes and lets the first one with a ucnv_open decide. For
// "libicuuc.so.72" under binding 1 the order is "", "_72", then "_99" down to "_44" without a
// second "_72".
bool CCharsetConverter::BindEntryPoints() {
  std::vector<std::string> suffixes;
  // Keeps the first position of a repeated suffix, so the likeliest guesses stay in front and no
  // name is looked up twice. It also absorbs the "" that MajorSuffix returns when it finds no
  // number.
  auto consider = [&suffixes](const std::string& suffix) {
    for (const std::string& known : suffixes) {
      if (known == suffix) return;
    }
    suffixes.push_back(suffix);
  };
  if (m_binding == 2) consider("_2_2");
  consider("");
  consider(MajorSuffix(m_libraryName));
  consider(MajorSuffix(m_module.ResolvedPath()));
  for (int major = kNewestIcuMajor; major >= kOldestIcuMajor; --major) consider("_" + std::to_string(major));
  for (const std::string& suffix : suffixes) {
    if (m_module.Symbol(("ucnv_open" + suffix).c_str()) == nullptr) continue;
    // All entry points take the same suffix, so functions of different ICU versions are never
    // mixed.
    m_open = reinterpret_cast<OpenFn>(m_module.Symbol(("ucnv_open" + suffix).c_str()));
    m_close = reinterpret_cast<CloseFn>(m_module.Symbol(("ucnv_close" + suffix).c_str()));
    m_fromUnicode = reinterpret_cast<FromUCharsFn>(m_module.Symbol(("ucnv_fromUChars" + suffix).c_str()));
    m_toUnicode = reinterpret_cast<ToUCharsFn>(m_module.Symbol(("ucnv_toUChars" + suffix).c_str()));
    if (m_binding == 2) m_cleanup = reinterpret_cast<CleanupFn>(m_module.Symbol(("u_cleanup" + suffix).c_str()));
    // A gap ends the search with false instead of moving on to the next suffix; the constructor
    // turns that into kEntryMissing.
    return m_open != nullptr && m_close != nullptr && m_fromUnicode != nullptr && m_toUnicode != nullptr &&
           (m_binding != 2 || m_cleanup != nullptr);
  }
  return false;
}

CCharsetConverter::~CCharsetConverter() {
  // Must come before Close, because the function lives in the library. A partly bound object skips
  // it, as its state is no longer ready.
  if (m_binding == 2 && m_state == kStateReady && m_cleanup != nullptr) m_cleanup();
  if (!m_module.Close()) DebugTrace(ORV_TRACE_ERROR, "CCharsetConverter::~CCharsetConverter", "FreeLibrary() failed\n");
}

CCharsetConverter* CCharsetConverter::GetInstance(int* error, int binding, const char* libraryName) {
  int ignored = 0;
  if (error == nullptr) error = &ignored;
  // Held through the whole construction, so two threads making the first call cannot both load the
  // library.
  CAutoLock lock(&CovLock());
  // An existing converter is returned as it is; binding and libraryName matter only to the call
  // that creates it.
  if (g_instance != nullptr) {
    *error = 0;
    return g_instance;
  }
  std::unique_ptr<CCharsetConverter> made(new (std::nothrow) CCharsetConverter(error, binding, libraryName));
  // When the allocation fails the constructor never runs and has set no error, so it is set here.
  if (made == nullptr) {
    *error = kNotLoaded;
    return nullptr;
  }
  if (*error != 0) return nullptr;  // destroyed here; the next caller retries the load
  g_instance = made.release();
  return g_instance;
}

// Pointers handed out by GetInstance become invalid here. Convert does not take this lock, so
// conversions must have finished before the call. Clearing the pointer lets a later GetInstance
// build a new converter.
void CCharsetConverter::DestroyInstance() {
  CAutoLock lock(&CovLock());
  delete g_instance;
  g_instance = nullptr;
}

int CCharsetConverter::Convert(const char* src, int srcLength, const char* srcCharset, char* dst, int* dstLength,
                               const char* dstCharset) {
  // A null source with a zero or negative length counts as empty text; with a positive length it
  // is an error.
  if (src == nullptr) {
    if (srcLength > 0) return kBadArgument;
    src = "";
    srcLength = 0;
  }
  if (srcLength < 0) {
    // Measured as size_t and checked before narrowing, so a huge text cannot wrap to a small or
    // negative int.
    size_t measured = std::strlen(src);
    if (measured > static_cast<size_t>(kMaxSourceLength)) return kBadArgument;
    srcLength = static_cast<int>(measured);
  }
  // At the limit of 536870907 bytes the buffer has 1073741816 units, or 2147483632 bytes, which
  // still fits an int. A destination capacity of 0 is accepted, but dst itself must not be null.
  if (srcLength > kMaxSourceLength || dst == nullptr || dstLength == nullptr || *dstLength < 0) return kBadArgument;

  // 2 * srcLength + 2 UTF-16 units (4 * srcLength + 4 bytes), zeroed, so the text stays terminated.
  const int capacity = 2 * srcLength + 2;
  std::unique_ptr<char16_t[]> unicode(new (std::nothrow) char16_t[static_cast<size_t>(capacity)]());
  if (unicode == nullptr) return kBadArgument;
  const char* label = "CCharsetConverter::Convert";
  DebugTrace(ORV_TRACE_INFO, label, "source=<%.*s>, len=<%d>\n", srcLength, src, srcLength);
  DebugTrace(ORV_TRACE_INFO, label, "source dumpout = < %s >\n", DumpOf(src, srcLength).c_str());

  int units = 0;
  int rc = ConvertToUnicode(src, srcLength, srcCharset, unicode.get(), capacity, &units);
  if (rc != kConvertOk) return rc;
  const int unicodeBytes = 2 * units;
  DebugTrace(ORV_TRACE_INFO, label, "unicode=<%s>, len=<%d>\n", reinterpret_cast<const char*>(unicode.get()),
             unicodeBytes);
  DebugTrace(ORV_TRACE_INFO, label, "unicode dumpout = < %s >\n", DumpOf(unicode.get(), unicodeBytes).c_str());

  // The capacity in *dstLength is replaced only on success, so after any failure the caller still
  // finds its own value there.
  rc = ConvertFromUnicode(unicode.get(), units, dstCharset, dst, dstLength);
  if (rc != kConvertOk) return rc;
  DebugTrace(ORV_TRACE_INFO, label, "dest=<%.*s>, len=<%d>\n", *dstLength, dst, *dstLength);
  DebugTrace(ORV_TRACE_INFO, label, "dest dumpout = < %s >\n", DumpOf(dst, *dstLength).c_str());
  return kConvertOk;
}

int CCharsetConverter::ConvertToUnicode(const char* src, int srcLength, const char* charset, char16_t* unicode,
                                        int capacity, int* units) {
  if (m_state != kStateReady) return kNotLoaded;
  int status = 0;
  // ICU opens its default converter for a null name, so a missing charset is stopped here and ends
  // as kUnknownCharset.
  void* converter = (charset != nullptr && charset[0] != 0) ? m_open(charset, &status) : nullptr;
  if (IsFailure(status) || converter == nullptr) {
    DebugTrace(ORV_TRACE_ERROR, "CCharsetConverter::ConvertToUnicode",
               "UnicodeConverter construct error, UErrorCode<%d>\n", status);
    if (converter != nullptr) m_close(converter);
    return kUnknownCharset;
  }
  // Clears any warning left by opening, so the status checked below belongs to the conversion
  // alone.
  status = 0;
  *units = m_toUnicode(converter, unicode, capacity, src, srcLength, &status);
  // Closed before the results are checked, so no return path below leaks the converter.
  m_close(converter);
  if (IsFailure(status)) return status;
  if (*units < 0 || *units > capacity) return kBadArgument;
  return kConvertOk;
}

int CCharsetConverter::ConvertFromUnicode(const char16_t* unicode, int units, const char* charset, char* dst,
                                          int* dstLength) {
  if (m_state != kStateReady) return kNotLoaded;
  int status = 0;
  void* converter = (charset != nullptr && charset[0] != 0) ? m_open(charset, &status) : nullptr;
  if (IsFailure(status) || converter == nullptr) {
    DebugTrace(ORV_TRACE_ERROR, "CCharsetConverter::ConvertFromUnicode",
               "UnicodeConverter construct error, UErrorCode<%d>\n", status);
    if (converter != nullptr) m_close(converter);
    return kUnknownCharset;
  }
  status = 0;
  // The explicit length keeps a U+0000 in the text from ending it early.
  const int produced = m_fromUnicode(converter, dst, *dstLength, unicode, units, &status);
  m_close(converter);
  // Tested before the range check because on overflow ICU returns the length it needed, which
  // exceeds the capacity; the caller then gets 15 rather than kBadArgument. An exact fit, such as
  // 4 bytes into a capacity of 4, is only a warning: it succeeds without a terminator, so callers
  // must rely on *dstLength.
  if (IsFailure(status)) return status;
  if (produced < 0 || produced > *dstLength) return kBadArgument;
  *dstLength = produced;
  return kConvertOk;
}

bool CCharsetConverter::Knows(const char* charset) {
  if (m_state != kStateReady || charset == nullptr || charset[0] == 0) return false;
  int status = 0;
  void* converter = m_open(charset, &status);
  if (converter != nullptr) m_close(converter);
  // The closed converter is only compared with null here, not used.
  return converter != nullptr && !IsFailure(status);
}

void CreateCharsetConverter() {
  int error = 0;
  CCharsetConverter::GetInstance(&error, 1, nullptr);
}

void DestroyCharsetConverter() { CCharsetConverter::DestroyInstance(); }

int ConvertCharset(const char* src, int srcLength, const char* srcCharset, char* dst, int* dstLength,
                   const char* dstCharset) {
  int error = 0;
  // A failed load is not remembered, so without ICU each call tries to load it again.
  CCharsetConverter* converter = CCharsetConverter::GetInstance(&error, 1, nullptr);
  if (converter == nullptr) return error != 0 ? error : CCharsetConverter::kNotLoaded;
  return converter->Convert(src, srcLength, srcCharset, dst, dstLength, dstCharset);
}

bool CharsetNameKnown(const char* charset) {
  int error = 0;
  CCharsetConverter* converter = CCharsetConverter::GetInstance(&error, 1, nullptr);
  // With a converter present, a null or empty name gives false; without one, even those give true.
  return converter == nullptr || converter->Knows(charset);
}
