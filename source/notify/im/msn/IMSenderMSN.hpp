// CIMSenderMSN: the pooled sender of the MSN network. The conversation itself is
// msn::Session; this class ties it to the sender's socket, call deadline and result.
#pragma once

#include "source/notify/im/IMSender.hpp"
#include "source/notify/im/msn/MsnSession.hpp"

class CIMSenderMSN : public CIMSender {
 public:
  CIMSenderMSN();
  ~CIMSenderMSN() override;

  bool login(const im::IMAccount& account) override;
  bool sendMsg(const std::string& destination, const char* text, unsigned int length, int mulType,
               std::string* reply) override;
  bool logout() override;
  bool isAlive() override;

 private:
  msn::Session m_session;
};
