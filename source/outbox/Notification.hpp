// What the outbox keeps and delivers: a channel's request (source/request/Request.hpp),
// stored as its channel's name and the request's JSON object. Secrets are never part of
// a stored request: only a file that holds one ("password_file") or the name of an
// environment variable ("password_env"), read when the item is delivered.
#pragma once

#include "source/request/Request.hpp"

using CNotification = CRequest;
