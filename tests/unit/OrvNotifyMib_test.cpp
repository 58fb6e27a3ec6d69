// ORVNOTIFY-MIB as this build installs it: SMIv2 that smilint passes at level 3 (with the
// tests' copies of the three base modules of RFC 2578, 2579 and 2580, which Debian does
// not package), its notification and objects under the build's enterprise number.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "orvnotify/orvnotify_snmp.h"
#include "support/TestEnv.hpp"

namespace {

std::string Mib() { return std::string(std::getenv("ORV_BINARY_DIR")) + "/share/snmp/mibs/ORVNOTIFY-MIB.txt"; }
std::string BaseModules() { return std::string(std::getenv("ORV_SOURCE_DIR")) + "/tests/data/mibs"; }

TEST(OrvNotifyMib, SmilintFindsNothingInIt) {
  if (orvtest::RunCommand("command -v smilint >/dev/null") != 0) GTEST_SKIP() << "smilint (smitools) is missing";
  std::string base = BaseModules();
  std::string lint = "SMIPATH=" + base + " smilint -l 3 -p " + base + "/SNMPv2-SMI.txt -p " + base +
                     "/SNMPv2-TC.txt -p " + base + "/SNMPv2-CONF.txt ";
  std::string out;
  orvtest::RunCommand(lint + Mib() + " 2>&1", &out);
  // smilint reads the base modules as ordinary ones and has remarks on them; none on ours.
  EXPECT_EQ(out.find("ORVNOTIFY-MIB"), std::string::npos) << out;
  // It does find a fault put into a copy.
  orvtest::TempDir dir;
  ASSERT_EQ(orvtest::RunCommand("sed 's/NOTIFICATION-TYPE, Unsigned32,/NOTIFICATION-TYPE,/' " + Mib() + " > " +
                                dir.File("ORVNOTIFY-MIB.txt")),
            0);
  orvtest::RunCommand(lint + dir.File("ORVNOTIFY-MIB.txt") + " 2>&1", &out);
  EXPECT_NE(out.find("ORVNOTIFY-MIB.txt:"), std::string::npos) << out;
}

TEST(OrvNotifyMib, ItsTreeSitsUnderTheEnterpriseNumber) {
  std::string mib = orvtest::ReadFile(Mib());
  ASSERT_FALSE(mib.empty());
  EXPECT_NE(mib.find("::= { enterprises " + std::to_string(ORVNotifyEnterpriseNumber()) + " }"), std::string::npos);
  std::string out;
  ASSERT_EQ(orvtest::RunCommand("MIBS= snmptranslate -M " + BaseModules() + ":" + Mib().substr(0, Mib().rfind('/')) +
                                    " -m ORVNOTIFY-MIB -On ORVNOTIFY-MIB::orvNotifyEvent ORVNOTIFY-MIB::orvNotifyTitle "
                                    "ORVNOTIFY-MIB::orvNotifyEventId 2>&1",
                                &out),
            0);
  const std::string pen = std::to_string(ORVNotifyEnterpriseNumber());
  EXPECT_EQ(out, ".1.3.6.1.4.1." + pen + ".0.1\n\n.1.3.6.1.4.1." + pen + ".1.1\n\n.1.3.6.1.4.1." + pen + ".1.5\n");
  // The imports are the three base modules only.
  size_t imports = mib.find("IMPORTS"), end = mib.find(';', imports);
  std::string list = mib.substr(imports, end - imports);
  for (const char* other : {"RFC1155", "RFC-1212", "SNMP-FRAMEWORK", "RFC1213"})
    EXPECT_EQ(list.find(other), std::string::npos) << other;
}

}  // namespace
