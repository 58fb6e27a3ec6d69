// a PagerDuty Events API v2 event: the request's fields and the URL scheme (HostedRequest.hpp).
#include "source/notify/pagerduty/PagerDutyService.hpp"
#include "source/notify/hosted/HostedRequest.hpp"

namespace {

using K = FieldKind;

// The routing key is the one required field of its own here, flagged secret. The dedup key is
// optional in this table even though a resolve needs it: a rule that joins two fields cannot be
// put in one row, so PagerDutyService::Init checks the pair.
const RequestField kFields[] = {
    ORV_HOSTED_FIELDS,
    {"routing_key", K::kText, kRequired | kSecret, nullptr, 64, nullptr, 0, "FILE", "the integration routing key"},
    {"action", K::kChoice, kOptional, "trigger", 0, "trigger|resolve", 0, "ACTION", "trigger (default) or resolve"},
    {"dedup", K::kText, kOptional, nullptr, 255, nullptr, 0, "KEY", "the alert key (resolve needs it)"},
};

// The fifth entry names the field that fills the URL's authority, which PagerDutyService::Init
// reads as the key. The user entry before it and the two path entries are null because the service
// takes no user and rejects a path.
const hosted::HostedShape kShape{hosted::MakePagerDutyService, "pagerduty", nullptr, nullptr, "routing_key", {nullptr, nullptr}};
using Glue = hosted::HostedGlue<kShape>;

const RequestChannel kChannel{"pagerduty", "a PagerDuty Events API v2 event", kFields, FieldCount(kFields), "title", "body",
                              Glue::Validate, Glue::Deliver, Glue::Destination};
const RequestChannelRegistration kRegistration(kChannel);

const UrlScheme kScheme{"pagerduty", "pagerduty", "a PagerDuty Events API v2 event", "pagerduty://R0ut1ngK3y?dedup=disk-db1", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, Glue::Parse, Glue::Format, "pagerduty://ROUTINGKEY[?action=trigger|resolve&dedup=KEY]"};
const UrlSchemeRegistration kSchemeRegistration(kScheme);

}  // namespace
