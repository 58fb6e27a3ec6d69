// Which sender class serves which IM type.
#include <new>

#include "orvnotify/orvnotify_im.h"
#include "source/notify/im/IMSenderPool.hpp"

CIMSender* NewIMSender(int type) {
  switch (type) {
    default:
      return nullptr;  // IM_MSN until its sender exists, and every other type
  }
}
