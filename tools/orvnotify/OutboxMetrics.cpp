// Writes the exposition text; see OutboxMetrics.hpp.
#include "OutboxMetrics.hpp"

#include <cstdio>
#include <map>

namespace cli {

namespace {

// Label values escape backslash, quote and line feed.
std::string Label(const std::string& value) {
  std::string out;
  for (char c : value) {
    if (c == '\\' || c == '"') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out;
}

template <class... Parts>
void Append(std::string* out, const Parts&... parts) {
  (out->append(parts), ...);
}

std::string Seconds(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

}  // namespace

const char* MetricsContentType() { return "text/plain; version=0.0.4; charset=utf-8"; }

std::string MetricsText(const ORV_OutboxStats& stats, const std::vector<DeliveryRow>& rows) {
  std::string out =
      "# HELP orvnotify_outbox_items Items in the outbox by state.\n"
      "# TYPE orvnotify_outbox_items gauge\n";
  const std::pair<const char*, long long> states[] = {
      {"queued", stats.queued}, {"delivering", stats.delivering}, {"done", stats.done}, {"dead", stats.dead}};
  for (const auto& state : states)
    out += std::string("orvnotify_outbox_items{state=\"") + state.first + "\"} " + std::to_string(state.second) + "\n";

  out += "# HELP orvnotify_deliveries_total Delivery attempts by channel and result (done, retry, dead).\n"
         "# TYPE orvnotify_deliveries_total counter\n";
  // Per channel, the buckets of all its results together.
  std::map<std::string, DeliveryRow> byChannel;
  for (const DeliveryRow& row : rows) {
    long long total = 0;
    for (long long n : row.count) total += n;
    out += "orvnotify_deliveries_total{channel=\"" + Label(row.channel) + "\",result=\"" + Label(row.result) + "\"} " +
           std::to_string(total) + "\n";
    auto inserted = byChannel.emplace(row.channel, DeliveryRow{row.channel, "", {}, 0});
    DeliveryRow& sum = inserted.first->second;
    for (int i = 0; i < ORV_OUTBOX_DURATION_BUCKETS; ++i) sum.count[i] += row.count[i];
    sum.sumUs += row.sumUs;
  }

  out += "# HELP orvnotify_delivery_duration_seconds How long delivery attempts took, by channel.\n"
         "# TYPE orvnotify_delivery_duration_seconds histogram\n";
  const long long bounds[] = ORV_OUTBOX_DURATION_BOUNDS_MS;
  for (const auto& entry : byChannel) {
    const std::string channel = "channel=\"" + Label(entry.first) + "\"";
    long long cumulative = 0;
    for (int i = 0; i < ORV_OUTBOX_DURATION_BUCKETS; ++i) {
      cumulative += entry.second.count[i];
      const std::string le =
          i + 1 < ORV_OUTBOX_DURATION_BUCKETS ? Seconds(static_cast<double>(bounds[i]) / 1000.0) : "+Inf";
      Append(&out, "orvnotify_delivery_duration_seconds_bucket{", channel, ",le=\"", le, "\"} ",
             std::to_string(cumulative), "\n");
    }
    Append(&out, "orvnotify_delivery_duration_seconds_sum{", channel, "} ",
           Seconds(static_cast<double>(entry.second.sumUs) / 1e6), "\n");
    Append(&out, "orvnotify_delivery_duration_seconds_count{", channel, "} ", std::to_string(cumulative), "\n");
  }

  const double oldest =
      stats.oldestQueuedCreated == 0 || stats.now < stats.oldestQueuedCreated
          ? 0.0
          : static_cast<double>(stats.now - stats.oldestQueuedCreated) / 1000.0;
  out += "# HELP orvnotify_outbox_oldest_queued_seconds Age of the oldest queued item (0 when none is queued).\n"
         "# TYPE orvnotify_outbox_oldest_queued_seconds gauge\n"
         "orvnotify_outbox_oldest_queued_seconds " +
         Seconds(oldest) + "\n";
  return out;
}

}  // namespace cli
