// The web channel's factory step, shared by CORVNotify::EstabChannelWeb and WebNotify:
// checks the host, fills the web sender's pool slot on first use and makes an
// implementation. On a refusal it returns null and leaves the code for
// CORVNotify::GetError; when memory runs out it returns null and leaves the code alone.
#pragma once

#include <memory>

class CWebChannelImpl;

std::unique_ptr<CWebChannelImpl> MakeWebChannelImpl(const char* host, unsigned short port, const char* user,
                                                    const char* password);
