// Opens libsqlite3 once per process and looks up every function the store needs; a
// library that lacks one counts as missing.
#include "source/platform/SqliteLibrary.hpp"

#include <mutex>

#include "source/platform/DynamicLibrary.hpp"

namespace {

struct LoadedSqlite {
  CDynamicLibrary library;
  SqliteApi api{};
  bool ok = false;
  std::string error;
};

template <class F>
bool Bind(const CDynamicLibrary& library, const char* name, F* function, std::string* error) {
  *function = reinterpret_cast<F>(library.Symbol(name));
  if (*function == nullptr) *error = std::string("libsqlite3 has no ") + name;
  return *function != nullptr;
}

void Load(LoadedSqlite* s) {
  // The library stays mapped until the process ends: open handles may outlive the loader.
  if (!s->library.Open("libsqlite3.so.0", true)) {
    s->error = s->library.LastError();
    return;
  }
  SqliteApi& a = s->api;
  std::string& e = s->error;
  const CDynamicLibrary& l = s->library;
  s->ok = Bind(l, "sqlite3_open_v2", &a.open_v2, &e) && Bind(l, "sqlite3_close_v2", &a.close_v2, &e) &&
          Bind(l, "sqlite3_exec", &a.exec, &e) && Bind(l, "sqlite3_prepare_v2", &a.prepare_v2, &e) &&
          Bind(l, "sqlite3_step", &a.step, &e) && Bind(l, "sqlite3_reset", &a.reset, &e) &&
          Bind(l, "sqlite3_finalize", &a.finalize, &e) && Bind(l, "sqlite3_bind_int64", &a.bind_int64, &e) &&
          Bind(l, "sqlite3_bind_text", &a.bind_text, &e) && Bind(l, "sqlite3_column_int64", &a.column_int64, &e) &&
          Bind(l, "sqlite3_column_text", &a.column_text, &e) && Bind(l, "sqlite3_column_bytes", &a.column_bytes, &e) &&
          Bind(l, "sqlite3_changes", &a.changes, &e) && Bind(l, "sqlite3_last_insert_rowid", &a.last_insert_rowid, &e) &&
          Bind(l, "sqlite3_busy_handler", &a.busy_handler, &e) && Bind(l, "sqlite3_errmsg", &a.errmsg, &e) &&
          Bind(l, "sqlite3_extended_errcode", &a.extended_errcode, &e) && Bind(l, "sqlite3_free", &a.free, &e);
}

}  // namespace

const SqliteApi* LoadSqlite(std::string* error) {
  static LoadedSqlite loaded;
  static std::once_flag once;
  std::call_once(once, Load, &loaded);
  if (!loaded.ok) {
    if (error != nullptr) *error = loaded.error;
    return nullptr;
  }
  return &loaded.api;
}
