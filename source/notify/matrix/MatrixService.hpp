// Matrix: matrix://ACCESSTOKEN@host[:port]/ROOMID (http) and matrixs:// (https) send an
// m.text message into the room; the access token is the secret.
#pragma once

#include "source/notify/hosted/ServiceFactory.hpp"

namespace hosted {
int MakeMatrixService(const ServiceURL& url, const ServiceOptions& options, std::unique_ptr<HostedService>* service,
                     std::string* error);
}  // namespace hosted
