// Demo step "msn": the scripted MSN network (dispatch, notification server, switchboard
// and the Passport login over TLS, its certificate from a CA made for the run and trusted
// through ORVNOTIFY_CA_FILE) on 127.0.0.1 inside this process, one message sent to it
// through SendInstantMessageEx, and what the switchboard received.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "DemoSupport.hpp"
#include "orvnotify/orvnotify.h"
#include "tools/peers/MsnNetwork.hpp"

namespace {

using orvtest::MsnNetwork;

int RunMSNDemo() {
  // The network's CA is trusted for this step only.
  const char* previous = std::getenv("ORVNOTIFY_CA_FILE");
  std::string saved = previous != nullptr ? previous : "";
  int rc = 0;
  {
    MsnNetwork net;
    net.Start();
    std::printf("receiver: MSN dispatch 127.0.0.1 tcp %u, notification server tcp %u, switchboard tcp %u, "
                "Passport https tcp %u\n",
                net.DispatchPort(), net.NsPort(), net.SbPort(), net.PassportPort());
    const char text[] = "backup of db1 finished";
    rc = SendInstantMessageEx(IM_MSN, MsnNetwork::kAccount, "demo-password", MsnNetwork::kContact, text, PROXY_NONE,
                              nullptr, 0, nullptr, nullptr, MUL_US_ASCII, 0, 10, "127.0.0.1", net.DispatchPort());
    net.Stop();
    std::printf("SendInstantMessageEx: %d (%s)\n", rc, ORVNotifyResultText(rc));
    std::string payload = net.MessagePayload();
    size_t body = payload.find("\r\n\r\n");
    std::printf("switchboard got for %s: \"%s\"\n", MsnNetwork::kContact,
                body == std::string::npos ? "" : payload.substr(body + 4).c_str());
  }
  if (previous != nullptr) {
    setenv("ORVNOTIFY_CA_FILE", saved.c_str(), 1);
  } else {
    unsetenv("ORVNOTIFY_CA_FILE");
  }
  return rc == 0 ? 0 : 1;
}

const demo::DemoRegistration kDemo({"msn", RunMSNDemo});

}  // namespace
