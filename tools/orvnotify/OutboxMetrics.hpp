// The outbox's counters in the Prometheus text exposition format (version 0.0.4, which
// OpenMetrics parsers read too): items by state, attempts by channel and result, their
// durations as a histogram, and the age of the oldest queued item.
#pragma once

#include <string>
#include <vector>

#include "orvnotify/orvnotify_outbox.h"

namespace cli {

struct DeliveryRow {
  std::string channel, result;
  long long count[ORV_OUTBOX_DURATION_BUCKETS];
  long long sumUs;
};

// The exposition text for stats and rows.
std::string MetricsText(const ORV_OutboxStats& stats, const std::vector<DeliveryRow>& rows);
// The Content-Type of that text.
const char* MetricsContentType();

}  // namespace cli
