// CCharsetConverter: converts byte text between named charsets by way of UTF-16 with
// ICU's converters. ICU's common library is opened at run time (never linked), so the
// library works without it: then there is no converter and callers use their text
// unconverted. One converter per process, created at library load.
//
// Thread safety: creation and destruction of the singleton are serialised by the "COV"
// lock; Convert keeps no state in the object and may run on several threads at once.
#pragma once

#include <string>

#include "source/platform/DynamicLibrary.hpp"

class CCharsetConverter {
 public:
  enum { kStateReady = 0, kStateNotLoaded = 1, kStateEntryMissing = 2 };
  // Convert and construction results. A positive result is ICU's own error code (for
  // example 15 when the output does not fit the destination).
  enum {
    kConvertOk = 0,
    kBadArgument = -1,     // null destination or length, or a source too long
    kNotLoaded = -3,       // the ICU library could not be loaded
    kEntryMissing = -4,    // an ICU entry point is missing
    kUnknownCharset = -5,  // ICU does not know one of the two charset names
  };

  // The process-wide converter, created on first use with these arguments. Null when
  // ICU cannot be used; *error then holds -3 or -4 (0 otherwise).
  static CCharsetConverter* GetInstance(int* error, int binding = 1, const char* libraryName = nullptr);
  static void DestroyInstance();

  // binding 1 looks up ucnv_open, ucnv_close, ucnv_fromUChars, ucnv_toUChars; binding 2
  // also u_cleanup, which the destructor calls. A null library name means the value of
  // ORVNOTIFY_ICU_LIBRARY, or "libicuuc.so.72".
  CCharsetConverter(int* error, int binding, const char* libraryName);
  virtual ~CCharsetConverter();
  CCharsetConverter(const CCharsetConverter&) = delete;
  CCharsetConverter& operator=(const CCharsetConverter&) = delete;

  // Converts srcLength bytes (negative: up to the terminator) from srcCharset to
  // dstCharset. On input *dstLength is dst's capacity in bytes, on success the number
  // of bytes produced (a terminator is added when there is room). On -5, dst is untouched.
  int Convert(const char* src, int srcLength, const char* srcCharset, char* dst, int* dstLength,
              const char* dstCharset);

  // ICU has a converter of that name (or alias).
  bool Knows(const char* charset);

  int GetState() const { return m_state; }
  int GetBinding() const { return m_binding; }
  const char* GetLibraryName() const { return m_libraryName; }
  // The file ICU was loaded from, e.g. ".../libicuuc.so.72.1"; "" when it is not loaded.
  std::string LoadedPath() const { return m_module.ResolvedPath(); }

 private:
  using OpenFn = void* (*)(const char* name, int* status);
  using CloseFn = void (*)(void* converter);
  using ToUCharsFn = int (*)(void* converter, char16_t* dest, int capacity, const char* src, int srcLength,
                             int* status);
  using FromUCharsFn = int (*)(void* converter, char* dest, int capacity, const char16_t* src, int srcLength,
                               int* status);
  using CleanupFn = void (*)();

  bool BindEntryPoints();
  int ConvertToUnicode(const char* src, int srcLength, const char* charset, char16_t* unicode, int capacity,
                       int* units);
  int ConvertFromUnicode(const char16_t* unicode, int units, const char* charset, char* dst, int* dstLength);

  CDynamicLibrary m_module;
  OpenFn m_open = nullptr;
  CloseFn m_close = nullptr;
  FromUCharsFn m_fromUnicode = nullptr;
  ToUCharsFn m_toUnicode = nullptr;
  CleanupFn m_cleanup = nullptr;
  int m_state = kStateReady;
  int m_binding = 1;
  char m_libraryName[1024] = {};
};

// Create the converter ahead of its first use and ignore the result (it is made on first
// use anyway, and the library runs without ICU); destroy it (the library's unload step).
void CreateCharsetConverter();
void DestroyCharsetConverter();

// Converts with the process-wide converter; -3 when there is none. For callers that
// fall back to their unconverted text on any non-zero result.
int ConvertCharset(const char* src, int srcLength, const char* srcCharset, char* dst, int* dstLength,
                   const char* dstCharset);
// False only when the process-wide converter exists and does not know the name; without
// ICU nothing can be told, and texts go out unconverted anyway.
bool CharsetNameKnown(const char* charset);
