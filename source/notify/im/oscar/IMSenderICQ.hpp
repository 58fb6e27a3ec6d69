// CIMSenderICQ: the IM sender of the two OSCAR networks, ICQ (kind IM_ICQ) and AIM
// (IM_AIM); the kind decides how the password is proven. Login: the login server hands
// over a BOS server and a cookie; the BOS sign-on is a fixed series of SNAC requests;
// each message is an ICBM on channel 1 to a buddy of the account's contact list, at
// least 3 seconds after the one before. Runs inside the conversation lock of CIMSender.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "source/notify/im/IMSender.hpp"
#include "source/util/crypto/SecretString.hpp"
#include "source/notify/im/oscar/FlapPacket.hpp"

class CIMSenderICQ : public CIMSender {
 public:
  enum { kPauseMs = 3000, kDrainWaitMs = 500 };

  explicit CIMSenderICQ(int kind);
  ~CIMSenderICQ() override;

  bool login(const im::IMAccount& account) override;
  bool sendMsg(const std::string& destination, const char* text, unsigned int length, int mulType,
               std::string* reply) override;
  bool logout() override;
  bool isAlive() override;

  uint16_t sequence() const { return m_sequence; }

 private:
  // The login server's part: hello, credentials, the BOS address and cookie.
  bool authorize(const std::string& account, const std::string& password);
  bool proveICQ(const std::string& account, const std::string& password);
  bool proveAIM(const std::string& account, const std::string& password);
  bool signOnBOS(const std::string& account);
  bool fetchContactList();
  bool isBuddy(const std::string& destination) const;

  // Starts the next frame on channel with the next sequence number.
  CFlapPacket& frame(uint8_t channel);
  CFlapPacket& snac(uint16_t family, uint16_t subtype, uint32_t requestId = CFlapPacket::kRequestId);
  bool sendFrame();
  // One frame into m_recv: kFrame, else the code for the failure (silence for the whole
  // time-out -7000031, a closed connection ifNothing, anything broken -7000028).
  bool receiveFrame(int ifNothing);
  // Like receiveFrame, and a sign-off frame fails too (-7000028).
  bool receiveSignOnFrame();
  void pause();

  CFlapPacket m_send;
  CFlapPacket m_recv;
  uint16_t m_sequence = 0;
  uint16_t m_requestCounter = 1;
  SecretString m_cookie;
  std::string m_bosHost;
  uint16_t m_bosPort = 0;
  Deadline m_nextSend;  // kPauseMs after the last send (the sign-on counts): none before it
  std::string m_account;
  std::string m_listAccount;
  std::vector<std::string> m_buddies;
};
