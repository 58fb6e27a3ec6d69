// HostedService: what a chat, push or incident service adds to the web transport. Each
// service (source/notify/<service>/) only shapes its requests from a notification and
// names how its answers read; Deliver (ServiceCall.hpp) sends them over CHttpConn with
// the time budget, TLS, the rate-limit wait and the result codes, for all of them alike.
// Objects are immutable once made; any thread may use one.
#pragma once

#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "source/notify/hosted/Notification.hpp"
#include "source/notify/hosted/ServiceOptions.hpp"
#include "source/notify/hosted/ServiceURL.hpp"
#include "source/util/net/Deadline.hpp"
#include "source/util/net/ProxySettings.hpp"

namespace hosted {

struct HttpHeaderLine {
  std::string name;
  std::string value;
  bool secret = false;  // masked in traces
};

// One request as the service documents it.
struct HttpCall {
  std::string method = "POST";
  std::string url;        // absolute http or https URL
  std::string tracedUrl;  // the same with its secret parts masked (empty: url itself)
  std::string contentType;
  std::string body;
  bool bodySecret = false;  // the body carries a credential: traces give its length only
  std::vector<HttpHeaderLine> headers;

  void AddHeader(const std::string& name, const std::string& value, bool secret = false) {
    headers.push_back({name, value, secret});
  }
  // Replaces the field of that name (a retry's new time stamp), or adds it.
  void SetHeader(const std::string& name, const std::string& value, bool secret = false) {
    for (HttpHeaderLine& line : headers) {
      if (line.name == name) {
        line.value = value;
        line.secret = secret;
        return;
      }
    }
    AddHeader(name, value, secret);
  }
};

// How a service's answers read. A success is a status in okStatus (none listed: any
// 2xx) whose JSON body, when okField is named, holds okValue there. The error text is the
// JSON fields errorFields (strings, or arrays of strings) joined by ": ", else the body.
// A wait the service names in its body (retryField, in units of retryUnitS seconds) goes
// before Retry-After.
struct AnswerRules {
  int okStatus[3];
  const char* okField;
  const char* okValue;  // JSON text: "true", "1", "\"success\""
  const char* errorFields[3];
  const char* retryField;
  double retryUnitS;
};

// The transport settings every hosted destination takes.
struct TransportSettings {
  int timeoutS = 30;   // the whole delivery's budget, rate-limit waits included
  std::string cacert;  // PEM file of trusted CAs, in place of the system store
  std::string cert;    // PEM client certificate (mutual TLS)
  std::string key;     // its PEM private key
  net::ProxySettings proxy;  // the proxy every request (and a token grant) goes through
};

class HostedService {
 public:
  virtual ~HostedService() = default;

  // The requests for one notification (several for a service that is sent once per
  // recipient): 0 or a result code.
  virtual int Build(const Notification& notification, std::vector<HttpCall>* calls) const = 0;
  const AnswerRules& Rules() const { return *m_rules; }
  // Just before each attempt (a first send or its retry): per-attempt headers such as a
  // signature's time stamp or a bearer token, within the delivery's deadline; renew asks
  // for fresh credentials (the service refused the last ones). 0 or a result code with
  // *error.
  virtual int Prepare(HttpCall* call, bool renew, const Deadline& deadline, std::string* error) const;
  // Whether a 401 may be answered with fresh credentials (an OAuth2 token from the cache).
  virtual bool RenewsCredentials() const { return false; }

  // The destination with every secret part masked, for --json, -v and lists.
  const std::string& MaskedURL() const { return m_masked; }
  const TransportSettings& Transport() const { return m_transport; }

 protected:
  explicit HostedService(const AnswerRules& rules) : m_rules(&rules) {}
  // A request to m_url (traced as m_traced) with the document as its JSON body.
  HttpCall JsonCall(const nlohmann::json& document) const;

  // Checks the options (CheckOptions with extra) and reads timeout, cacert, cert, key
  // and the proxy: 0, ORV_WEB_BAD_DESTINATION, or ORV_WEB_NO_SECRET (proxy_password).
  int ReadTransport(const std::string& scheme, const ServiceOptions& options,
                    std::initializer_list<const char*> extra, std::string* error);
  TransportSettings m_transport;
  std::string m_url;     // where the requests go
  std::string m_traced;  // m_url with its secret parts masked ("" when it has none)
  std::string m_masked;  // the destination URL with its secrets masked

 private:
  const AnswerRules* m_rules;
};

// The mark written in place of a secret part.
constexpr char kMask[] = "****";

// The origin a hosted service is reached at: the base option (a http or https URL
// whose path, when it has one, goes before the documented path) or the service's own.
// "" with *error when base is not such a URL.
std::string OriginOf(const ServiceOptions& options, const std::string& serviceOrigin, std::string* error);

// The origin of a self-hosted service named by the URL's authority (host[:port]): http
// for plainScheme, https for plainScheme + "s"; base replaces it as for OriginOf. "" with
// *error when the authority is no host.
std::string HostOrigin(const ServiceURL& url, const std::string& plainScheme, const ServiceOptions& options,
                       std::string* error);

// The URL written back with the given segments masked and every secret option's value
// masked.
std::string MaskedText(ServiceURL url, std::initializer_list<size_t> secretSegments);

// Options every hosted destination understands (transport, proxy, severity filter, base).
bool IsCommonOption(const std::string& name);

// Every option is a common one or one of extra (a secret among them also as NAME_file
// and NAME_env): 0, or ORV_WEB_BAD_DESTINATION naming the first that is not.
int CheckOptions(const std::string& scheme, const ServiceOptions& options,
                 std::initializer_list<const char*> extra, std::string* error);

// For a service whose URL is the target's own, query included: the query options that
// are neither common nor in extra belong to the target (*target, in order); the rest of
// options stays ours (*own).
void SplitTargetQuery(const ServiceURL& url, const ServiceOptions& options,
                      std::initializer_list<const char*> extra, ServiceOptions* own,
                      std::vector<std::pair<std::string, std::string>>* target);

// Options from the URL's query.
ServiceOptions OptionsOf(const ServiceURL& url);

}  // namespace hosted
