// The token and device endpoints of the two large mail providers (--oauth-provider):
// one table, written from each provider's published OAuth2 documentation, so that an
// endpoint that moves is changed in one row. Explicit URLs always take their place.
// Constant data; safe on any thread.
#pragma once

#include <string>

namespace oauth {

struct Provider {
  const char* name;
  const char* tokenUrl;
  const char* deviceUrl;
  const char* mailScope;  // the scope that lets a token send mail over SMTP
};

// The provider of that name, or null.
const Provider* FindProvider(const std::string& name);

}  // namespace oauth
