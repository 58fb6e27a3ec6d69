// The web channel's factory step, shared by CORVNotify::EstabChannelWeb and WebNotify:
// checks the host, fills the web sender's pool slot on first use and makes an
// implementation. On a refusal it returns null and leaves the code for
// CORVNotify::GetError; when memory runs out it returns null and leaves the code alone.
#pragma once

#include <memory>

class CHttpConn;
class CWebChannelImpl;

std::unique_ptr<CWebChannelImpl> MakeWebChannelImpl(const char* host, unsigned short port, const char* user,
                                                    const char* password);

// One notification through a channel made for the call (WebNotify, WebNotifyURL and the
// outbox): the web result code. *retryAfterMs (may be null) receives the wait a 429 or
// 503 answer asked for with Retry-After, 0 when none. connection (may be null) is a
// kept-alive connection to the same origin by the same route to send over.
int NotifyWebOnce(const char* host, unsigned short port, bool tls, int method, const char* path, int proxyType,
                  const char* proxyHost, unsigned short proxyPort, const char* proxyUser, const char* proxyPassword,
                  const char* user, const char* password, char* response, int* responseLength,
                  const char* extraHeaders, const char* postData, unsigned int postLength, int timeout,
                  long long* retryAfterMs, CHttpConn* connection = nullptr);
