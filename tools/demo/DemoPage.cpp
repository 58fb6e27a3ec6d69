// Demo step "page": a scripted Hayes modem on a pseudo-terminal inside this process stands
// in for COM1; one page goes through the library's C export and the modem shows the
// commands it received.
#include <cstdio>
#include <exception>
#include <string>

#include "DemoSupport.hpp"
#include "orvnotify/orvnotify.h"
#include "tools/peers/FakeModem.hpp"

namespace {

int RunPageDemo() {
  try {
    orvtest::FakeModem modem;
    orvtest::ScopedComDevices devices;
    devices.Link(0, modem.DevicePath());
    modem.Start();
    std::printf("modem on %s as %s\n", modem.DevicePath().c_str(), devices.PathOf(0).c_str());
    std::printf("paging 5551234 with the digits 1234# after 1 second ...\n");
    std::fflush(stdout);
    int rc = PagerNotify("5551234", "1234#", 1, 0);
    modem.Stop();
    std::printf("the modem received:\n");
    for (const std::string& command : modem.CommandTexts()) std::printf("  %s\n", command.c_str());
    std::printf("result %d (%s)\n", rc, ORVNotifyResultText(rc));
    return rc == ORV_OK ? 0 : 1;
  } catch (const std::exception& e) {
    std::printf("no modem: %s\n", e.what());
    return 1;
  }
}

const demo::DemoRegistration kRegistration({"page", RunPageDemo});

}  // namespace
