// libpq opened once per process with the functions the store needs.
#include "source/platform/PostgresLibrary.hpp"

#include "source/platform/DynamicLibrary.hpp"

const PostgresApi* LoadPostgres(std::string* error) {
  static CLoadedApi<PostgresApi> loaded;
  return loaded.Get(
      "libpq.so.5",
      [](const auto& bind, PostgresApi* a) {
        return bind("PQconnectdbParams", &a->connectdbParams) &&
               bind("PQstatus", &a->status) &&
               bind("PQerrorMessage", &a->errorMessage) &&
               bind("PQfinish", &a->finish) &&
               bind("PQexec", &a->exec) &&
               bind("PQexecParams", &a->execParams) &&
               bind("PQresultStatus", &a->resultStatus) &&
               bind("PQresultErrorField", &a->resultErrorField) &&
               bind("PQresultErrorMessage", &a->resultErrorMessage) &&
               bind("PQclear", &a->clear) &&
               bind("PQntuples", &a->ntuples) &&
               bind("PQgetvalue", &a->getvalue) &&
               bind("PQgetlength", &a->getlength) &&
               bind("PQcmdTuples", &a->cmdTuples) &&
               bind("PQsocket", &a->socket) &&
               bind("PQconsumeInput", &a->consumeInput) &&
               bind("PQnotifies", &a->notifies) &&
               bind("PQfreemem", &a->freemem);
      },
      error);
}
