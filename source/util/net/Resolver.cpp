// Name lookups within a deadline: a worker thread per lookup, with the state it shares
// with its caller owned by both, so that whichever ends last frees it.
#include "source/util/net/Resolver.hpp"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cctype>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "frame/DebugTrace.hpp"

namespace net {

namespace {

// What a lookup and its caller share. The thread keeps it alive after a caller that gave
// up has gone; the answer it holds then goes with it.
struct Lookup {
  Lookup(const char* h, const char* s, const addrinfo& hi)
      : host(h), service(s != nullptr ? s : ""), hasService(s != nullptr), hints(hi) {
    hints.ai_next = nullptr;
    hints.ai_addr = nullptr;
    hints.ai_canonname = nullptr;
  }

  const std::string host;
  const std::string service;
  const bool hasService;
  addrinfo hints;

  std::mutex lock;
  std::condition_variable answered;
  bool done = false;  // under lock, as are the two below
  int rc = 0;
  AddrInfoList list;
};

void Run(const std::shared_ptr<Lookup>& lookup) {
  AddrInfoList list;
  const int rc =
      GetAddrInfo(lookup->host.c_str(), lookup->hasService ? lookup->service.c_str() : nullptr, &lookup->hints, &list);
  std::lock_guard<std::mutex> guard(lookup->lock);
  lookup->rc = rc;
  lookup->list = std::move(list);
  lookup->done = true;
  lookup->answered.notify_one();
}

// A lookup its caller gave up on goes on running this library's code on its own thread;
// a host that unloaded the library before it ended would take the code away under it.
// From the first such lookup on, the library stays loaded until the process ends.
void KeepLibraryLoaded() {
  static std::once_flag once;
  std::call_once(once, [] {
    Dl_info self{};
    if (::dladdr(reinterpret_cast<void*>(&KeepLibraryLoaded), &self) != 0 && self.dli_fname != nullptr)
      (void)::dlopen(self.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
  });
}

}  // namespace

bool IsAddressLiteral(const char* host) {
  unsigned char literal[sizeof(in6_addr)];
  return host != nullptr && (::inet_pton(AF_INET, host, literal) == 1 || ::inet_pton(AF_INET6, host, literal) == 1);
}

bool IsInvalidName(const char* host) {
  if (host == nullptr) return false;
  std::string name(host);
  if (!name.empty() && name.back() == '.') name.pop_back();
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string label = "invalid";
  return name == label ||
         (name.size() > label.size() && name.compare(name.size() - label.size(), label.size(), label) == 0 &&
          name[name.size() - label.size() - 1] == '.');
}

int Resolve(const char* host, const char* service, const addrinfo& hints, const Deadline& deadline,
            AddrInfoList* out) {
  out->reset();
  if (IsInvalidName(host)) return EAI_NONAME;
  if (IsAddressLiteral(host)) {
    addrinfo numeric = hints;
    numeric.ai_flags |= AI_NUMERICHOST;  // no name service is asked
    return GetAddrInfo(host, service, &numeric, out);
  }
  if (!deadline.IsSet() || host == nullptr) return GetAddrInfo(host, service, &hints, out);
  if (deadline.Expired()) return kResolveTimedOut;
  std::shared_ptr<Lookup> lookup;
  try {
    lookup = std::make_shared<Lookup>(host, service, hints);
    std::thread([lookup] { Run(lookup); }).detach();
  } catch (const std::bad_alloc&) {
    return EAI_MEMORY;
  } catch (const std::system_error&) {
    return EAI_SYSTEM;  // no thread to spare
  }
  std::unique_lock<std::mutex> guard(lookup->lock);
  if (!lookup->answered.wait_until(guard, deadline.At(), [&] { return lookup->done; })) {
    DebugTrace(ORV_TRACE_ERROR, "net::Resolve", "no answer for %s within the call's time\n", host);
    guard.unlock();
    KeepLibraryLoaded();
    return kResolveTimedOut;
  }
  *out = std::move(lookup->list);
  return lookup->rc;
}

}  // namespace net
