// CRegistry: a persistent tree of keys holding string and 32-bit values, the machine's
// key store for event-source registrations.
//
// A key path is a list of names separated by backslashes ("SYSTEM\\...\\Application\\X").
// Each key is a directory under RegistryRootDirectory() (RegistryRoot.hpp); its values sit in one file ".values" that is replaced
// atomically (write a temporary file, rename). A name never leaves the root: empty
// names, "." and "..", slashes and leading separators are refused, directories are
// entered without following symbolic links, and a name starting with "." or holding
// "%" is stored percent-encoded so that it cannot meet the files of the key itself.
//
// One CRegistry object is used by one thread; any number may work on the same keys
// (a key's value file is updated under a lock on its directory).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CRegistry {
 public:
  // The longest key path, in characters, that a key may have.
  static constexpr size_t kMaxKeyPath = 259;
  // A value file larger than this is refused as damaged.
  static constexpr size_t kMaxValuesFileBytes = 1024 * 1024;
  // The deepest key tree that deleting walks.
  static constexpr int kMaxTreeDepth = 130;

  explicit CRegistry(const char* keyPath = nullptr);
  virtual ~CRegistry();
  CRegistry(const CRegistry&) = delete;
  CRegistry& operator=(const CRegistry&) = delete;

  void SetKeyPath(const char* keyPath);
  const std::string& KeyPath() const { return m_path; }
  bool IsOpen() const { return m_fd >= 0; }

  // Opens an existing key.
  bool Open();
  // The last Open or Create failed because the key (or the root) does not exist.
  bool Missing() const { return m_missing; }
  // Opens the key, creating it and any missing parents.
  bool Create();

  // A read or write on a key that is not open first opens or creates it.
  // ReadString zeroes buffer[0..size) and fails when the text and its terminator do
  // not fit.
  bool ReadString(const char* name, char* buffer, size_t size);
  bool ReadDword(const char* name, uint32_t* value);
  // A null text writes an empty string.
  bool WriteString(const char* name, const char* text);
  bool WriteDword(const char* name, uint32_t value);
  bool DeleteValue(const char* name);
  // Deletes this key with all its subkeys; the key is closed afterwards.
  bool DeleteKeyTree();
  void Close();

  // The root directory (RegistryRootDirectory).
  static std::string RootDirectory();
  // True when every name of the path is one the store accepts.
  static bool IsSafeKeyPath(const std::string& keyPath);

 private:
  bool OpenKey(bool create);
  bool EnsureOpen();

  std::string m_path;
  int m_fd = -1;  // the key's directory
  bool m_missing = false;
};
