// PostgreSQL's client library (libpq.so.5), opened on first use with dlopen so that the
// notification library itself links no database. The functions the outbox store calls,
// looked up once for the whole process; thread-safe.
#pragma once

#include <libpq-fe.h>

#include <string>

struct PostgresApi {
  decltype(&PQconnectdbParams) connectdbParams;
  decltype(&PQstatus) status;
  decltype(&PQerrorMessage) errorMessage;
  decltype(&PQfinish) finish;
  decltype(&PQexec) exec;
  decltype(&PQexecParams) execParams;
  decltype(&PQresultStatus) resultStatus;
  decltype(&PQresultErrorField) resultErrorField;
  decltype(&PQresultErrorMessage) resultErrorMessage;
  decltype(&PQclear) clear;
  decltype(&PQntuples) ntuples;
  decltype(&PQgetvalue) getvalue;
  decltype(&PQgetlength) getlength;
  decltype(&PQcmdTuples) cmdTuples;
  // LISTEN/NOTIFY: the connection's socket, input read without blocking, the notices.
  decltype(&PQsocket) socket;
  decltype(&PQconsumeInput) consumeInput;
  decltype(&PQnotifies) notifies;
  decltype(&PQfreemem) freemem;
};

// The loaded functions, or null with the loader's reason in *error.
const PostgresApi* LoadPostgres(std::string* error);
