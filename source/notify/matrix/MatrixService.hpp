// Matrix: matrix://ACCESSTOKEN@host[:port]/ROOMID (http) and matrixs:// (https) send an
// m.text message into the room; the access token is the secret.
#pragma once

#include "source/notify/hosted/ServiceFactory.hpp"

namespace hosted {
extern const ServiceMaker MakeMatrixService;
}  // namespace hosted
