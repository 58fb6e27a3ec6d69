// Writes the status page; see OutboxStatusPage.hpp.
#include "OutboxStatusPage.hpp"

#include "OutboxGroup.hpp"

namespace cli {

namespace {

const char kStyle[] =
    "body{font-family:sans-serif;margin:1.5em;color:#1d2330;background:#f6f7f9}"
    "h1{font-size:1.4em;margin:0 0 .6em}h2{font-size:1.1em;margin:1.4em 0 .4em}"
    ".counts{display:flex;gap:1em;flex-wrap:wrap}"
    ".count{background:#fff;border:1px solid #d5d9e0;border-radius:6px;padding:.5em 1em;min-width:7em}"
    ".count b{display:block;font-size:1.6em}.dead b{color:#b3261e}.queued b{color:#1f5fae}"
    "table{border-collapse:collapse;width:100%;background:#fff;border:1px solid #d5d9e0}"
    "th,td{text-align:left;padding:.35em .6em;border-bottom:1px solid #e6e8ec;vertical-align:top;font-size:.92em}"
    "th{background:#eef0f4}td.error{color:#b3261e;max-width:28em;word-break:break-word}"
    "form{display:inline;margin:0}button{font-size:.9em;padding:.2em .8em;cursor:pointer}"
    ".notice{background:#e7f3e8;border:1px solid #9ccf9f;padding:.4em .8em;border-radius:4px}"
    ".empty{color:#677}footer{margin-top:2em;color:#677;font-size:.85em}";

template <class... Parts>
void Append(std::string* out, const Parts&... parts) {
  (out->append(parts), ...);
}

std::string Button(const char* action, const std::string& fields, const char* label, const std::string& token) {
  return std::string("<form method=\"post\" action=\"") + action + "\">" + fields +
         "<input type=\"hidden\" name=\"csrf_token\" value=\"" + HtmlEscaped(token) + "\"><button type=\"submit\">" +
         label + "</button></form>";
}

std::string Table(const std::vector<OutboxItemView>& items, const std::string& token, bool dead) {
  if (items.empty()) return "<p class=\"empty\">None.</p>\n";
  std::string out =
      "<table><tr><th>Id</th><th>Destination</th><th>Subject</th><th>Attempts</th><th>Last error</th>"
      "<th>Next attempt</th><th></th></tr>\n";
  for (const OutboxItemView& item : items) {
    const std::string id = std::to_string(item.id);
    // By its URL where the channel has one, as `outbox list` shows it.
    const std::string& where = item.dest.empty() ? item.destination : item.dest;
    Append(&out, "<tr id=\"item-", id, "\"><td>", id, "</td><td>", HtmlEscaped(where), "</td><td>",
           HtmlEscaped(item.subject), "</td><td>", std::to_string(item.attempts), "</td><td class=\"error\">",
           HtmlEscaped(item.lastText), "</td><td>", dead ? std::string() : OutboxTime(item.nextAttempt), "</td><td>",
           Button("/retry", "<input type=\"hidden\" name=\"id\" value=\"" + id + "\">", "Retry", token),
           "</td></tr>\n");
  }
  return out + "</table>\n";
}

}  // namespace

std::string HtmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string StatusPageHtml(const StatusPage& page) {
  const ORV_OutboxStats& s = page.stats;
  std::string out = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                    "<meta http-equiv=\"refresh\" content=\"" +
                    std::to_string(page.refreshSeconds) +
                    "\"><title>Outbox</title><style>" + kStyle + "</style></head><body>\n<h1>Outbox</h1>\n";
  if (!page.notice.empty()) out += "<p class=\"notice\">" + HtmlEscaped(page.notice) + "</p>\n";
  const std::pair<const char*, long long> counts[] = {
      {"queued", s.queued}, {"delivering", s.delivering}, {"done", s.done}, {"dead", s.dead}};
  out += "<div class=\"counts\">";
  for (const auto& c : counts)
    out += std::string("<div class=\"count ") + c.first + "\"><b>" + std::to_string(c.second) + "</b>" + c.first +
           "</div>";
  out += "</div>\n<h2>Queued</h2>\n" + Table(page.queued, page.csrfToken, false);
  out += "<h2>Dead</h2>\n" + Table(page.dead, page.csrfToken, true);
  if (!page.dead.empty())
    out += "<p>" + Button("/purge", "<input type=\"hidden\" name=\"state\" value=\"dead\">", "Purge dead items",
                          page.csrfToken) +
           "</p>\n";
  out += "<footer>Refreshes every " + std::to_string(page.refreshSeconds) + " s. As of " + OutboxTime(s.now) +
         ". <a href=\"/metrics\">metrics</a> · <a href=\"/api/items\">items as JSON</a></footer>\n</body></html>\n";
  return out;
}

}  // namespace cli
