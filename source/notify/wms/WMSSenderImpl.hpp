// CWMSSenderImpl: delivers one text as a messenger-service pop-up. It settles the
// receiver's NetBIOS name (a node status query on UDP 137 for a dotted IPv4 address,
// RFC 1002), opens a NetBIOS session on TCP 139 calling that name with the messenger
// suffix, and sends the text with the SMB message commands (one 0xD0 block, or
// 0xD5, 0xD7 blocks and 0xD6). Every send opens and ends its own session.
//
// One object serves one thread at a time; it keeps receiver, NetBIOS name and sender
// between sends.
#pragma once

#include <cstdint>
#include <string>

#include "source/notify/wms/WMSLimits.hpp"
#include "source/util/net/Deadline.hpp"

class OrvSocket;

namespace wms {
class CWMSMessagePacket;
}

class CWMSSenderImpl {
 public:
  CWMSSenderImpl() = default;

  // 1 to 15 characters, not "127.0.0.1" or "localhost" (any case): 0 or -9000100.
  int SetReceiver(const char* receiver);
  // 1 to 30 characters: 0 or -9000100.
  int SetSender(const char* sender);

  // The time-out of each SendMessage as a whole (0 or less: none beyond each wait's own).
  void SetTimeout(int ms) { m_timeoutMs = ms; }

  // Converts the text into the receiver's code page (WMSCodePage.hpp), then runs
  // _SendMessage on the converted bytes up to attempts times (3 when outside 1..10)
  // while it answers -9000029, pausing 500 ms between runs. Every wait ends by the
  // call's deadline (SetTimeout); a send that runs out is -9000031.
  int SendMessage(const char* text, unsigned int length, int attempts);
  int _SendMessage(const char* text, unsigned int length);

  // Learns the receiver's messenger name from its node status table.
  int Query_NetBIOS_Name(const char* receiverAddress);

  int SendMessage_Single(const char* text, unsigned int length);    // 1 to 128 bytes
  int SendMessage_Multiple(const char* text, unsigned int length);  // 128 to 1600 bytes

  const std::string& Receiver() const { return m_receiver; }
  const std::string& ReceiverNetBiosName() const { return m_receiverNetBiosName; }
  const std::string& Sender() const { return m_sender; }

  // The ports of the name and session services (137 and 139); tests move them to
  // where their scripted peers listen.
  void SetServicePorts(uint16_t nameService, uint16_t sessionService) {
    m_nameServicePort = nameService;
    m_sessionServicePort = sessionService;
  }

 private:
  struct Exchange;
  int OpenSession(const char* label, const char* serverErrorFormat, OrvSocket** session);
  int SendMultiBlock(const char* text, unsigned int length);
  int ExchangePacket(OrvSocket* session, const Exchange& exchange, wms::CWMSMessagePacket& packet,
                     bool* peerClosed);
  int ReceivePacket(OrvSocket* session, uint8_t* buffer, bool* peerClosed);

  std::string m_receiver;
  std::string m_receiverNetBiosName;
  std::string m_sender;
  int m_timeoutMs = 0;
  Deadline m_deadline;  // of the send in progress
  uint16_t m_nameServicePort = wms::kNameServicePort;
  uint16_t m_sessionServicePort = wms::kSessionServicePort;
};
