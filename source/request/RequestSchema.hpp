// Every channel's request table, alias and URL scheme as one JSON text, made once: what
// the command line reads its options, help and URL table from (ORVNotifyRequestSchema).
#pragma once

#include <string>

const std::string& RequestSchemaJson();
