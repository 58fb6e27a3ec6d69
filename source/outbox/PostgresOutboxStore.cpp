// The PostgreSQL backend (libpq, loaded on first use).
#include "orvnotify/orvnotify_outbox.h"
#include "source/outbox/OutboxStore.hpp"

int OpenPostgresOutboxStore(const std::string&, std::unique_ptr<COutboxStore>*, std::string* error) {
  *error = "PostgreSQL is not available yet";
  return ORV_OUTBOX_NO_DRIVER;
}
