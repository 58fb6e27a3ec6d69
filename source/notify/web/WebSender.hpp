// CWebSender: the pooled web sender (slot 8). It has no state: every notification
// builds and drops its own connection.
#pragma once

#include "frame/BaseSender.hpp"

class CWebSender : public CBaseSender {
 public:
  bool accquire() override { return true; }
  bool release() override { return true; }
};

// Fills pool slot 8 on first use (lock "SDR_WEB"); true when the slot holds a sender.
bool CreateWebSender();
