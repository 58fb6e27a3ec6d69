// The MSN sender through the channel and its C exports, against the scripted network:
// one message, a failing second destination, reuse of the login and a new login after
// the notification server went away.
#include "source/notify/im/msn/IMSenderMSN.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "orvnotify/orvnotify.hpp"
#include "tools/peers/MsnNetwork.hpp"

namespace {

using orvtest::MsnNetwork;

// Runs the sender against a scripted MSN network and judges each case by the returned code and by
// the lines the servers recorded. One helper sends through the C export, which takes the whole job
// in one call. The other sends twice on one kept channel, so that what the first message leaves
// behind can affect the second. Each test sets its script before Start and reads the records after
// Stop.
int Count(const std::vector<std::string>& lines, const std::string& prefix) {
  return static_cast<int>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

int Send(const MsnNetwork& net, const char* destinations, const char* text = "hello") {
  return SendInstantMessageEx(IM_MSN, "Me@Example.com", "secret", destinations, text, PROXY_NONE, nullptr, 0,
                              nullptr, nullptr, MUL_US_ASCII, 0, 5, "127.0.0.1", net.DispatchPort());
}

// Two SendIM calls on one kept channel, as a host of the class interface makes them;
// the code of the second.
int TwoMessagesOnOneChannel(const MsnNetwork& net) {
  // The channel is shared by both sends; without one, the library's last error stands in as the
  // result.
  CIMChannel* channel = CORVNotify::EstabChannelIM(IM_MSN, "me@example.com", "secret", MsnNetwork::kContact,
                                                   "127.0.0.1", net.DispatchPort());
  if (channel == nullptr) return CORVNotify::GetError();
  channel->SetTimeout(5);
  // A nonzero SendIM counts as code 0; after a zero return RecvResponse supplies the code.
  int first = channel->SendIM("one", 0, MUL_US_ASCII, nullptr) != 0 ? 0 : channel->RecvResponse();
  int second = channel->SendIM("two", 0, MUL_US_ASCII, nullptr) != 0 ? 0 : channel->RecvResponse();
  channel->Release();
  CORVNotify::ResetChannelIM(IM_MSN);
  // An error of the first message wins, so a good second one cannot hide it.
  return first != 0 ? first : second;
}

TEST(IMSenderMSN, TheExportLogsInSendsAndLogsOut) {
  MsnNetwork net;
  net.Start();
  EXPECT_EQ(Send(net, MsnNetwork::kContact), 0);
  net.Stop();
  std::vector<std::string> ns = net.NsLines();
  // Guards back() below, which is undefined on an empty vector.
  ASSERT_FALSE(ns.empty());
  EXPECT_EQ(ns.back(), "OUT");
  EXPECT_EQ(Count(net.SbLines(), "CAL 2 buddy@example.com"), 1);
  EXPECT_NE(net.MessagePayload().find("\r\n\r\nhello"), std::string::npos);
}

TEST(IMSenderMSN, AnOfflineSecondDestinationIsReportedAfterTwoSwitchboards) {
  MsnNetwork net;
  // Each destination asks the notification server for its own switchboard, hence two XFR steps.
  net.afterLogin = {"XFR", "XFR"};
  net.cal = {"", "217 2\r\n"};
  // The first contact rings and joins, the second call is answered with 217, so the failure comes
  // after one delivery.
  net.cal[0] = std::string("CAL 2 RINGING 1\r\nJOI ") + MsnNetwork::kContact + " Buddy\r\n";
  net.Start();
  EXPECT_EQ(Send(net, "buddy@example.com;other@example.com"), ORV_IM_NOT_REACHED);
  net.Stop();
  EXPECT_EQ(Count(net.SbLines(), "CAL 2 "), 2);
  EXPECT_EQ(Count(net.NsLines(), "XFR "), 2);
}

TEST(IMSenderMSN, ASecondMessageOfOneChannelReusesTheLogin) {
  MsnNetwork net;
  // The PNG between the two XFR steps is the second message probing the kept connection before it
  // uses it.
  net.afterLogin = {"XFR", "PNG", "XFR"};
  net.Start();
  EXPECT_EQ(TwoMessagesOnOneChannel(net), 0);
  net.Stop();
  std::vector<std::string> ns = net.NsLines();
  EXPECT_EQ(Count(ns, "VER "), 1);
  EXPECT_EQ(Count(ns, "PNG"), 1);
  EXPECT_EQ(net.PassportRequests().size(), 1u);
}

TEST(IMSenderMSN, ANotificationServerThatWentAwayMeansANewLogin) {
  MsnNetwork net;
  net.logins = 2;
  // The connection is gone by the second message, which must log in again from the dispatch server
  // and still succeed.
  net.nsClosesAfterScript = true;
  net.Start();
  EXPECT_EQ(TwoMessagesOnOneChannel(net), 0);
  net.Stop();
  EXPECT_EQ(Count(net.DispatchLines(), "VER 1 "), 2);
  EXPECT_EQ(net.PassportRequests().size(), 2u);
}

}  // namespace
