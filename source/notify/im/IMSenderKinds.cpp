// Which sender class serves which IM type.
#include <new>

#include "orvnotify/orvnotify_im.h"
#include "source/notify/im/IMSenderPool.hpp"
#include "source/notify/im/msn/IMSenderMSN.hpp"
#include "source/notify/im/oscar/IMSenderICQ.hpp"

// Maps an IM type to a new sender: ICQ and AIM share one class, told apart by the type passed on.
// Null means an unknown type or no memory for the object.
CIMSender* NewIMSender(int type) {
  switch (type) {
    case IM_MSN:
      return new (std::nothrow) CIMSenderMSN();
    case IM_ICQ:
    case IM_AIM:
      return new (std::nothrow) CIMSenderICQ(type);
    default:
      return nullptr;
  }
}
