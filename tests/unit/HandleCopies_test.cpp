// Copies of every exported handle share one implementation and free it once: a vector of
// copies, assignment both ways and to itself, the original gone first. Run under ASan a
// second free or a use after free fails the test.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "orvnotify/CEventLogger.hpp"
#include "orvnotify/CIMChannel.hpp"
#include "orvnotify/CORVNotify.hpp"
#include "orvnotify/CPrintJob.hpp"
#include "orvnotify/CSMTPChannel.hpp"
#include "orvnotify/CSNMPTrap.hpp"
#include "orvnotify/CWMSSender.hpp"
#include "orvnotify/CWebChannel.hpp"
#include "support/ChannelPeek.hpp"

namespace {

// Copies made from original, the original dropped first; use runs on every copy.
template <class Handle>
void CopiesShareOneImplementation(Handle* original, const std::function<void(Handle&)>& use,
                                  const std::function<void(Handle*)>& drop) {
  ASSERT_NE(original, nullptr);
  std::vector<Handle> copies(2, *original);  // the vector of two that used to crash
  Handle assigned(copies[0]);
  assigned = copies[1];
  const Handle& self = assigned;
  assigned = self;
  copies.push_back(assigned);
  drop(original);
  for (Handle& copy : copies) use(copy);
  use(assigned);
  copies.clear();
  use(assigned);
}

TEST(HandleCopies, ClassesWithTheirOwnConstructor) {
  CopiesShareOneImplementation<CSNMPTrap>(
      new CSNMPTrap, [](CSNMPTrap& t) { t.InsertOneSentence("one"); }, [](CSNMPTrap* t) { delete t; });
  CopiesShareOneImplementation<CEventLogger>(
      new CEventLogger("HandleCopies"), [](CEventLogger& l) { l.SetSource("HandleCopies", nullptr); },
      [](CEventLogger* l) { delete l; });
  CopiesShareOneImplementation<CWMSSender>(
      new CWMSSender, [](CWMSSender& s) { EXPECT_EQ(s.SetSender("copy"), 0); }, [](CWMSSender* s) { delete s; });
  // A print job's copies see the one job: columns added through one count in all.
  CPrintJob* job = new CPrintJob("nowhere");
  ASSERT_EQ(job->AddColumn("Host", 1), 0);
  unsigned long columns = job->GetColumn();
  CopiesShareOneImplementation<CPrintJob>(
      job, [&](CPrintJob& j) { EXPECT_EQ(j.GetColumn(), columns); }, [](CPrintJob* j) { delete j; });
}

// Channel handles live on the heap (their destructor is protected) and go by Release:
// copies made with new, assigned, and released in any order, the original first.
template <class Handle>
void HeapCopiesShareOneImplementation(Handle* original, const std::function<void(Handle&)>& use) {
  ASSERT_NE(original, nullptr);
  Handle* first = new Handle(*original);
  Handle* second = new Handle(*first);
  *second = *original;
  *second = *second;
  original->Release();
  use(*first);
  use(*second);
  first->Release();
  use(*second);
  second->Release();
}

TEST(HandleCopies, ChannelHandlesFromTheFactory) {
  CSMTPChannel* mail = CORVNotify::EstabChannelSMTP("f@x.test", 0, "t@x.test", 0, "127.0.0.1", 25, nullptr, nullptr);
  ASSERT_NE(mail, nullptr);
  CSMTPChannelImpl* impl = orvtest::ChannelPeek::Impl(mail);
  HeapCopiesShareOneImplementation<CSMTPChannel>(
      mail, [&](CSMTPChannel& c) { EXPECT_EQ(orvtest::ChannelPeek::Impl(&c), impl); });
  HeapCopiesShareOneImplementation<CWebChannel>(CORVNotify::EstabChannelWeb("127.0.0.1", 80, nullptr, nullptr, 0),
                                                [](CWebChannel& c) { c.SetTimeout(5); });
  HeapCopiesShareOneImplementation<CIMChannel>(CORVNotify::EstabChannelIM(IM_ICQ, "alice", "pw", "bob", nullptr, 0),
                                               [](CIMChannel& c) { c.SetTimeout(5); });
  CORVNotify::ResetChannelIM(IM_ICQ);
}

}  // namespace
