// The destination of a Matrix room message: its request's fields and URL schemes, made into a channel by
// HostedRequest.hpp.
#include "source/notify/matrix/MatrixService.hpp"
#include "source/notify/hosted/HostedRequest.hpp"

namespace {

using K = FieldKind;

const RequestField kFields[] = {
    ORV_HOSTED_FIELDS,
    {"host", K::kText, kRequired | kHidden, nullptr, 256, nullptr, 0, "HOST", "the server"},
    {"port", K::kNumber, kNonZero, nullptr, 65535, nullptr, 0, "PORT", "its port (default 80, or 443 over https)"},
    {"room", K::kText, kRequired | kHidden, nullptr, 256, nullptr, 0, "ROOMID", "the room id (!id:server)"},
    {"access_token", K::kText, kRequired | kSecret, nullptr, 512, nullptr, 0, "FILE", "the access token"},
};

const hosted::HostedShape kShape{hosted::MakeMatrixService, "matrix", "matrixs", "access_token", "host", {"room", nullptr}};
using Glue = hosted::HostedGlue<kShape>;

const RequestChannel kChannel{"matrix", "a Matrix room message", kFields, FieldCount(kFields), "title", "body",
                              Glue::Validate, Glue::Deliver, Glue::Destination};
const RequestChannelRegistration kRegistration(kChannel);

const UrlScheme kScheme{"matrix", "matrix", "a Matrix room message", "matrix://syt_abc@matrix.example:8008/!room:example.org", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, Glue::Parse, Glue::Format, "matrix://ACCESSTOKEN@HOST[:PORT]/ROOMID"};
const UrlSchemeRegistration kSchemeRegistration(kScheme);
const UrlScheme kSecureScheme{"matrixs", "matrix", "a Matrix room message over https", "matrixs://syt_abc@matrix.example/!room:example.org", nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, Glue::Parse, Glue::Format, "matrixs://ACCESSTOKEN@HOST[:PORT]/ROOMID"};
const UrlSchemeRegistration kSecureSchemeRegistration(kSecureScheme);

}  // namespace
