// Which sender class serves which IM type.
#include <new>

#include "orvnotify/orvnotify_im.h"
#include "source/notify/im/IMSenderPool.hpp"
#include "source/notify/im/msn/IMSenderMSN.hpp"

CIMSender* NewIMSender(int type) {
  switch (type) {
    case IM_MSN:
      return new (std::nothrow) CIMSenderMSN();
    default:
      return nullptr;
  }
}
