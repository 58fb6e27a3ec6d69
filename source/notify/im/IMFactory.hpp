// The IM channel's factory steps, shared by CORVNotify's members and the C exports.
// MakeIMChannelImpl checks the texts (account, password, destinations), then the type,
// and takes a reference to the type's pooled sender; on a refusal it returns null and
// leaves the code for CORVNotify::GetError (when memory runs out it leaves it alone).
#pragma once

#include <memory>

class CIMChannelImpl;

std::unique_ptr<CIMChannelImpl> MakeIMChannelImpl(int type, const char* user, const char* password,
                                                  const char* destinations, const char* host,
                                                  unsigned short port);
// Empties the type's pool slot: 0, or -7009999 (also left for GetError).
int ResetIMChannel(int type);
