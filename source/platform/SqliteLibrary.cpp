// libsqlite3 opened once per process with the functions the store needs.
#include "source/platform/SqliteLibrary.hpp"

#include "source/platform/DynamicLibrary.hpp"

// Hands out one process-wide table of SQLite entry points. The function-local static is
// initialised once even when threads race to the first call, and each later call goes back to that
// same object.
const SqliteApi* LoadSqlite(std::string* error) {
  static CLoadedApi<SqliteApi> loaded;
  return loaded.Get(
      "libsqlite3.so.0",
      [](const auto& bind, SqliteApi* a) {
        // The && chain stops at the first name that cannot be bound, so the result is true only
        // when every pointer in the table was filled. A new SqliteApi member needs its own line
        // here.
        return bind("sqlite3_open_v2", &a->open_v2) &&
               bind("sqlite3_close_v2", &a->close_v2) &&
               bind("sqlite3_exec", &a->exec) &&
               bind("sqlite3_prepare_v2", &a->prepare_v2) &&
               bind("sqlite3_step", &a->step) &&
               bind("sqlite3_reset", &a->reset) &&
               bind("sqlite3_finalize", &a->finalize) &&
               bind("sqlite3_bind_int64", &a->bind_int64) &&
               bind("sqlite3_bind_text", &a->bind_text) &&
               bind("sqlite3_column_int64", &a->column_int64) &&
               bind("sqlite3_column_text", &a->column_text) &&
               bind("sqlite3_column_bytes", &a->column_bytes) &&
               bind("sqlite3_changes", &a->changes) &&
               bind("sqlite3_last_insert_rowid", &a->last_insert_rowid) &&
               bind("sqlite3_busy_handler", &a->busy_handler) &&
               bind("sqlite3_errmsg", &a->errmsg) &&
               bind("sqlite3_extended_errcode", &a->extended_errcode) &&
               bind("sqlite3_free", &a->free);
      },
      error);
}
