// Messenger-service pop-ups: the NetBIOS node status query on UDP 137 (RFC 1002
// sections 4.2.17-18), the NetBIOS session on TCP 139 (RFC 1002 section 4.3) and the
// SMB message commands 0xD0, 0xD5, 0xD7 and 0xD6 carried in it.
#include "source/notify/wms/WMSSenderImpl.hpp"

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "frame/DebugTrace.hpp"
#include "orvnotify/orvnotify_wms.h"
#include "source/notify/wms/NetBiosDump.hpp"
#include "source/notify/wms/NetBiosNodeStatus.hpp"
#include "source/notify/wms/WMSCodePage.hpp"
#include "source/notify/wms/WMSMessagePacket.hpp"
#include "source/util/net/Connect.hpp"
#include "source/util/net/OrvSocket.hpp"
#include "source/util/net/SocketRef.hpp"
#include "source/util/text/TextHelpers.hpp"

namespace {

// Delivers a text to one receiver, passing results up as codes where 0 means done. SendMessage
// converts the text and repeats whole runs of _SendMessage, which settles the NetBIOS name and
// picks the single or multi-block path by length. Both paths get a connected socket from
// OpenSession and push each command through ExchangePacket, which reads its reply with
// ReceivePacket. SetReceiver and SetSender must come first, since the stored receiver, its NetBIOS
// name and the sender feed every packet. Packet builders and checkers return small negative
// numbers, and adding kBase turns them into the codes callers see, so -29 becomes the retried
// -9000029.
constexpr int kBase = ORVNOTIFY_FAMILY_WMS;

const char kSingleLabel[] = "CWMSSenderImpl::SendMessage_Single";
const char kMultipleLabel[] = "CWMSSenderImpl::SendMessage_Multiple";
// Both formats reach DebugTrace as run-time arguments of OpenSession and ExchangePacket, so each
// must keep the same four conversions in the same order: session type, session error, then the
// file and line from ORV_POS.
const char kSingleServerError[] = "Server Response Error <type=%d, code=%d>, in (%s, %d)\n";
const char kMultipleServerError[] = "Server Response Error (type=%d, code=%d), in (%s, %d)\n";

// Counting the terminator of b makes this a whole-string match: "localhost" compares 10
// characters, so "localhost2" differs at the tenth and is not taken for it.
bool EqualsIgnoringCase(const char* a, const char* b) { return StrNICmp(a, b, std::strlen(b) + 1) == 0; }

}  // namespace

// One request and its reply after the session is set up.
struct CWMSSenderImpl::Exchange {
  // Heads the trace lines of this exchange; builder and checker below are likewise only names for
  // the traces, while build and check do the work.
  const char* label;
  const char* builder;
  const char* checker;
  const char* serverError;
  // Returns the packet length or a negative code. The lambdas stored here capture the text and
  // block variables by reference, so an Exchange must be used before those go out of scope.
  std::function<int(wms::CWMSMessagePacket&, uint8_t*, size_t)> build;
  // Called on the same packet object that build received, so what a reply recorded there is still
  // at hand for the next command.
  int (wms::CWMSMessagePacket::*check)(const uint8_t*, size_t);
};

// Stores nothing until every check has passed, so a refused value leaves the previous receiver and
// its NetBIOS name in force.
int CWMSSenderImpl::SetReceiver(const char* receiver) {
  const char* label = "CWMSSenderImpl::SetReceiver";
  if (receiver == nullptr || receiver[0] == '\0' || std::strlen(receiver) > wms::kMaxReceiverLength) {
    DebugTrace(ORV_TRACE_ERROR, label, "Invalid Parameter, in (%s, %d)\n", ORV_POS);
    return ORV_WMS_INVALID_PARAMETER;
  }
  if (EqualsIgnoringCase(receiver, "127.0.0.1") || EqualsIgnoringCase(receiver, "localhost")) {
    DebugTrace(ORV_TRACE_ERROR, label, "127.0.0.1 or localhost is not supported, in (%s, %d)\n", ORV_POS);
    return ORV_WMS_INVALID_PARAMETER;
  }
  m_receiver = receiver;
  // A computer name serves as its own NetBIOS name. For a dotted address this is only a starting
  // value, which Query_NetBIOS_Name replaces before a session is opened.
  m_receiverNetBiosName = receiver;
  return 0;
}

int CWMSSenderImpl::SetSender(const char* sender) {
  if (sender == nullptr || sender[0] == '\0' || std::strlen(sender) > wms::kMaxSenderLength) {
    DebugTrace(ORV_TRACE_ERROR, "CWMSSenderImpl::SetSender", "Invalid Parameter, in (%s, %d)\n", ORV_POS);
    return ORV_WMS_INVALID_PARAMETER;
  }
  m_sender = sender;
  return 0;
}

int CWMSSenderImpl::SendMessage(const char* text, unsigned int length, int attempts) {
  if (attempts <= 0 || attempts > wms::kMaxAttempts) attempts = wms::kDefaultAttempts;
  if (text == nullptr || length == 0 || length > wms::kMaxSourceTextLength) {
    DebugTrace(ORV_TRACE_ERROR, "CWMSSenderImpl::_SendMessage", "Invalid Parameter, in (%s, %d)\n", ORV_POS);
    return ORV_WMS_INVALID_PARAMETER;
  }
  // The limits below count the bytes in the receiver's code page.
  const std::string wire = ToReceiverCodePage(text, length);
  m_deadline = Deadline::In(m_timeoutMs);
  int rc = 0;
  for (int run = 1;; ++run) {
    rc = _SendMessage(wire.data(), static_cast<unsigned>(wire.size()));
    if (rc != ORV_WMS_BAD_REPLY || run >= attempts || m_deadline.Expired()) break;
    DebugTrace(ORV_TRACE_INFO, "CWMSSenderImpl::SendMessage", "Retry to send message again..., in (%s, %d)\n",
               ORV_POS);
    std::this_thread::sleep_for(std::chrono::milliseconds(m_deadline.Cap(wms::kRetryPauseMs)));
  }
  // A wait cut short by the deadline failed as its step does; the call ran out of time.
  if (rc != 0 && rc != ORV_WMS_INVALID_PARAMETER && m_deadline.Expired()) {
    DebugTrace(ORV_TRACE_ERROR, "CWMSSenderImpl::SendMessage", "The send ran out of its %d ms, in (%s, %d)\n",
               m_timeoutMs, ORV_POS);
    rc = ORV_WMS_TIMEOUT;
  }
  m_deadline = Deadline();
  return rc;
}

int CWMSSenderImpl::_SendMessage(const char* text, unsigned int length) {
  const char* label = "CWMSSenderImpl::_SendMessage";
  if (text == nullptr || length == 0 || length > wms::kMaxTextLength) {
    DebugTrace(ORV_TRACE_ERROR, label, "Invalid Parameter, in (%s, %d)\n", ORV_POS);
    return ORV_WMS_INVALID_PARAMETER;
  }
  if (IsDottedQuad(m_receiver.c_str())) {
    int rc = 0;
    for (int query = 0; query < wms::kNameQueries && !m_deadline.Expired(); ++query) {
      rc = Query_NetBIOS_Name(m_receiver.c_str());
      if (rc == 0) break;
      DebugTrace(ORV_TRACE_ERROR, label, "Query_NetBIOS_Name() failed, ret=<%d>, in (%s, %d)\n", rc, ORV_POS);
    }
    if (rc != 0) return rc;
  } else if (!IsStandardComputerName(m_receiver.c_str())) {
    DebugTrace(ORV_TRACE_ERROR, label, "IsStandardComputerName() failed, in (%s, %d)\n", ORV_POS);
    return ORV_WMS_INVALID_PARAMETER;
  }
  if (length <= wms::kMaxSingleBlock) return SendMessage_Single(text, length);
  return SendMessage_Multiple(text, length);
}

int CWMSSenderImpl::Query_NetBIOS_Name(const char* receiverAddress) {
  const char* label = "CWMSSenderImpl::Query_NetBIOS_Name";
  if (receiverAddress == nullptr || receiverAddress[0] == '\0') {
    DebugTrace(ORV_TRACE_ERROR, label, "Invalid Parameter, in (%s, %d)\n", ORV_POS);
    return ORV_WMS_INVALID_PARAMETER;
  }
  netbios::CNodeStatusPacket record;
  uint8_t buffer[wms::kPacketBufferSize] = {};
  int length = record.Format(buffer, sizeof buffer);

  SocketRef socket(OrvSocket::CreateInstance(OrvSocket::KIND_PLAIN, nullptr, 0, nullptr, nullptr));
  if (socket.get() == nullptr) {
    DebugTrace(ORV_TRACE_ERROR, label, "OrvSocket::CreateInstance() failed, in (%s, %d)\n", ORV_POS);
    return ORV_WMS_SOCKET_FAILED;
  }
  socket->setTimeOut(wms::kSocketTimeoutMs);
  socket->setDeadline(m_deadline);  // the name is looked up within the call's time
  if (!socket->PrepareAddressInfo(receiverAddress, m_nameServicePort) ||
      !socket->create(socket->preparedFamily(), 0, OrvSocket::TYPE_DATAGRAM, nullptr)) {
    const bool timedOut = socket->internalError() == OrvSocket::ERR_TIMEOUT;
    socket.Reset();
    DebugTrace(ORV_TRACE_ERROR, label, "OrvSocket::create() failed, in (%s, %d)\n", ORV_POS);
    return timedOut ? ORV_WMS_TIMEOUT : ORV_WMS_SOCKET_FAILED;
  }

  netbios::TracePacketDump(label, true, buffer, static_cast<size_t>(length), ORV_POS);
  if (socket->sendTo(reinterpret_cast<char*>(buffer), length, nullptr, 0, 0) <= 0) {
    socket.Reset();
    DebugTrace(ORV_TRACE_ERROR, label, "OrvSocket::sendTo() failed, in (%s, %d)\n", ORV_POS);
    return ORV_WMS_SEND_FAILED;
  }
  uint8_t response[wms::kPacketBufferSize] = {};
  int got = socket->recvFromWithTimeout(reinterpret_cast<char*>(response), sizeof response, 0);
  if (got <= 0) {
    socket.Reset();
    DebugTrace(ORV_TRACE_ERROR, label, "OrvSocket::recvFrom() failed, in (%s, %d)\n", ORV_POS);
    return ORV_WMS_RECV_FAILED;
  }
  netbios::TracePacketDump(label, false, response, static_cast<size_t>(got), ORV_POS);
  socket.Reset();

  std::string name;
  int rc = record.CheckResult_NodeStatusRequest(response, static_cast<size_t>(got), &name);
  if (rc != 0) {
    DebugTrace(ORV_TRACE_ERROR, label, "CheckResult_NodeStatusRequest() failed, in (%s, %d)\n", ORV_POS);
    return kBase + rc;
  }
  m_receiverNetBiosName = name;
  return 0;
}

// Reads one session packet: the reply is complete when the 4-byte header and the length
// it declares have arrived (or the buffer is full), all within the socket's time-out.
// peerClosed tells a session the peer ended without a reply from a silent one.
int CWMSSenderImpl::ReceivePacket(OrvSocket* session, uint8_t* buffer, bool* peerClosed) {
  *peerClosed = false;
  char* out = reinterpret_cast<char*>(buffer);
  int got = session->recv(out, static_cast<int>(wms::kPacketBufferSize), false, 0);
  if (got <= 0) {
    int error = session->internalError();
    *peerClosed = got == 0 && (error == OrvSocket::ERR_NONE || error == OrvSocket::ERR_RESET);
    return got;
  }
  // The rest of the packet within one time-out of its first bytes, however it drips.
  session->setDeadline(Deadline::Earlier(m_deadline, Deadline::In(wms::kSocketTimeoutMs)));
  for (;;) {
    size_t wanted = wms::SessionPacketSize(buffer, static_cast<size_t>(got));
    if (wanted > wms::kPacketBufferSize) wanted = wms::kPacketBufferSize;
    if (static_cast<size_t>(got) >= wanted) break;
    int n = session->recv(out + got, static_cast<int>(wanted) - got, false, 0);
    if (n <= 0) break;
    got += n;
  }
  session->setDeadline(m_deadline);
  return got;
}

int CWMSSenderImpl::OpenSession(const char* label, const char* serverError, OrvSocket** session) {
  wms::CWMSMessagePacket packet;
  uint8_t buffer[wms::kPacketBufferSize] = {};
  int length = packet.Format_SessionRequestPacket(buffer, sizeof buffer, m_receiverNetBiosName.c_str(),
                                                  m_sender.c_str());
  if (length < 0) {
    DebugTrace(ORV_TRACE_ERROR, label, "Format_SessionRequestPacket() failed, in (%s, %d)\n", ORV_POS);
    return kBase + length;
  }
  SocketRef socket;
  int connected = net::Connect({m_receiver, m_sessionServicePort}, net::ProxySettings(), nullptr,
                               wms::kSocketTimeoutMs, m_deadline, &socket);
  if (connected != 0) {
    DebugTrace(ORV_TRACE_ERROR, label, "net::Connect() failed (%d), in (%s, %d)\n", connected, ORV_POS);
    // A name that does not resolve is a connection that could not be made.
    return connected == OrvSocket::ERR_CREATE ? ORV_WMS_SOCKET_FAILED : ORV_WMS_CONNECT_FAILED;
  }
  netbios::TracePacketDump(label, true, buffer, static_cast<size_t>(length), ORV_POS);
  if (socket->send(reinterpret_cast<char*>(buffer), length, false, 0) <= 0) {
    socket.Reset();
    DebugTrace(ORV_TRACE_ERROR, label, "OrvSocket::send() failed, in (%s, %d)\n", ORV_POS);
    return ORV_WMS_SEND_FAILED;
  }
  bool peerClosed = false;
  int got = ReceivePacket(socket.get(), buffer, &peerClosed);
  if (got <= 0) {
    socket.Reset();
    DebugTrace(ORV_TRACE_ERROR, label, "OrvSocket::recv() failed, in (%s, %d)\n", ORV_POS);
    return ORV_WMS_RECV_FAILED;
  }
  netbios::TracePacketDump(label, false, buffer, static_cast<size_t>(got), ORV_POS);
  int rc = packet.CheckResult_SessionRequest(buffer, static_cast<size_t>(got));
  if (rc != 0) {
    socket.Reset();
    DebugTrace(ORV_TRACE_ERROR, label, "CheckResult_SessionRequest() failed, in (%s, %d)\n", ORV_POS);
    return kBase + rc;
  }
  if (packet.SessionType() != wms::kPositiveSessionResponse) {
    socket.Reset();
    DebugTrace(ORV_TRACE_ERROR, label, serverError, packet.SessionType(), packet.SessionError(), ORV_POS);
    return ORV_WMS_BAD_REPLY;
  }
  *session = socket.Detach();
  return 0;
}

// Runs one command and waits for its reply before returning. It never closes the session, which
// stays with the caller, and peerClosed can turn true only in the receive step, so a failed build
// or send leaves it false.
int CWMSSenderImpl::ExchangePacket(OrvSocket* session, const Exchange& exchange, wms::CWMSMessagePacket& packet,
                                   bool* peerClosed) {
  *peerClosed = false;
  const char* label = exchange.label;
  uint8_t buffer[wms::kPacketBufferSize] = {};
  int length = exchange.build(packet, buffer, sizeof buffer);
  if (length < 0) {
    DebugTrace(ORV_TRACE_ERROR, label, "%s() failed, in (%s, %d)\n", exchange.builder, ORV_POS);
    return kBase + length;
  }
  netbios::TracePacketDump(label, true, buffer, static_cast<size_t>(length), ORV_POS);
  if (session->send(reinterpret_cast<char*>(buffer), length, false, 0) <= 0) {
    DebugTrace(ORV_TRACE_ERROR, label, "OrvSocket::send() failed, in (%s, %d)\n", ORV_POS);
    return ORV_WMS_SEND_FAILED;
  }
  int got = ReceivePacket(session, buffer, peerClosed);
  if (got <= 0) {
    DebugTrace(ORV_TRACE_ERROR, label, "OrvSocket::recv() failed, in (%s, %d)\n", ORV_POS);
    return ORV_WMS_RECV_FAILED;
  }
  netbios::TracePacketDump(label, false, buffer, static_cast<size_t>(got), ORV_POS);
  int rc = (packet.*exchange.check)(buffer, static_cast<size_t>(got));
  if (rc != 0) {
    DebugTrace(ORV_TRACE_ERROR, label, "%s() failed, in (%s, %d)\n", exchange.checker, ORV_POS);
    // A refusal by the SMB server has its class and code in the packet, and they are traced here
    // because the returned code does not carry them.
    if (rc == wms::kRefused)
      DebugTrace(ORV_TRACE_ERROR, label, "SMB error class=%d, code=%d, in (%s, %d)\n", packet.SmbErrorClass(),
                 packet.SmbErrorCode(), ORV_POS);
    return kBase + rc;
  }
  if (packet.SessionType() != wms::kSessionMessage) {
    DebugTrace(ORV_TRACE_ERROR, label, exchange.serverError, packet.SessionType(), packet.SessionError(), ORV_POS);
    return ORV_WMS_BAD_REPLY;
  }
  return 0;
}

int CWMSSenderImpl::SendMessage_Single(const char* text, unsigned int length) {
  if (text == nullptr || length == 0 || length > wms::kMaxSingleBlock) {
    DebugTrace(ORV_TRACE_ERROR, kSingleLabel, "Invalid Parameter, in (%s, %d)\n", ORV_POS);
    return ORV_WMS_INVALID_PARAMETER;
  }
  OrvSocket* opened = nullptr;
  int rc = OpenSession(kSingleLabel, kSingleServerError, &opened);
  if (rc != 0) return rc;
  // Taken over only after OpenSession succeeded; from here on every return path releases the
  // socket.
  SocketRef session(opened);

  wms::CWMSMessagePacket packet;
  Exchange single{kSingleLabel, "Format_SingleMessagePacket", "CheckResult_SingleMessage", kSingleServerError,
                  [&](wms::CWMSMessagePacket& p, uint8_t* out, size_t capacity) {
                    return p.Format_SingleMessagePacket(out, capacity, m_sender.c_str(),
                                                        m_receiverNetBiosName.c_str(), text, length);
                  },
                  &wms::CWMSMessagePacket::CheckResult_SingleMessage};
  bool peerClosed = false;
  rc = ExchangePacket(session.get(), single, packet, &peerClosed);
  // The first session ends before the fallback below opens its own.
  session.Reset();
  // Some servers take messenger commands only as the multi-block sequence before a
  // negotiate and end the session on a single block: send the text that way instead.
  if (rc == ORV_WMS_RECV_FAILED && peerClosed) {
    DebugTrace(ORV_TRACE_WARN, kSingleLabel,
               "Session closed after a single block message, sending it as a multi-block message, in (%s, %d)\n",
               ORV_POS);
    // Calls SendMultiBlock directly because SendMessage_Multiple refuses texts under 128 bytes,
    // which are just what arrives here. A server that merely stays silent does not get here, since
    // peerClosed is then false.
    return SendMultiBlock(text, length);
  }
  return rc;
}

int CWMSSenderImpl::SendMessage_Multiple(const char* text, unsigned int length) {
  if (text == nullptr || length < wms::kMaxTextBlock || length > wms::kMaxTextLength) {
    DebugTrace(ORV_TRACE_ERROR, kMultipleLabel, "Invalid Parameter, in (%s, %d)\n", ORV_POS);
    return ORV_WMS_INVALID_PARAMETER;
  }
  return SendMultiBlock(text, length);
}

// Sends start, text blocks and end in one session, each waiting for the reply to the one before.
// It has no length check of its own and relies on its two callers for that.
int CWMSSenderImpl::SendMultiBlock(const char* text, unsigned int length) {
  OrvSocket* opened = nullptr;
  int rc = OpenSession(kMultipleLabel, kMultipleServerError, &opened);
  if (rc != 0) return rc;
  SocketRef session(opened);

  // One packet object must serve the whole sequence: the start reply leaves the message group id
  // in it, and the text and end builders are given no id as an argument.
  wms::CWMSMessagePacket packet;
  bool peerClosed = false;
  Exchange start{kMultipleLabel, "Format_MultiMessageStartPacket", "CheckResult_MultiMessageStart",
                 kMultipleServerError,
                 [&](wms::CWMSMessagePacket& p, uint8_t* out, size_t capacity) {
                   return p.Format_MultiMessageStartPacket(out, capacity, m_sender.c_str(),
                                                           m_receiverNetBiosName.c_str());
                 },
                 &wms::CWMSMessagePacket::CheckResult_MultiMessageStart};
  rc = ExchangePacket(session.get(), start, packet, &peerClosed);
  if (rc != 0) return rc;

  // A text of 300 bytes goes out as blocks of 128, 128 and 44; the longest, 1600 bytes, takes 13
  // blocks, the last of 64. As at stays below length, the unsigned subtraction cannot wrap.
  for (unsigned int at = 0; at < length; at += wms::kMaxTextBlock) {
    unsigned int blockLength = length - at < wms::kMaxTextBlock ? length - at : wms::kMaxTextBlock;
    Exchange block{kMultipleLabel, "Format_MultiMessageTextPacket", "CheckResult_MultiMessageText",
                   kMultipleServerError,
                   [&](wms::CWMSMessagePacket& p, uint8_t* out, size_t capacity) {
                     return p.Format_MultiMessageTextPacket(out, capacity, text + at, blockLength);
                   },
                   &wms::CWMSMessagePacket::CheckResult_MultiMessageText};
    rc = ExchangePacket(session.get(), block, packet, &peerClosed);
    // Stopping here drops the session without an end command. A block the builder refuses, such as
    // one starting with a zero byte, also ends the send this way.
    if (rc != 0) return rc;
  }

  Exchange end{kMultipleLabel, "Format_MultiMessageEndPacket", "CheckResult_MultiMessageEnd", kMultipleServerError,
               [](wms::CWMSMessagePacket& p, uint8_t* out, size_t capacity) {
                 return p.Format_MultiMessageEndPacket(out, capacity);
               },
               &wms::CWMSMessagePacket::CheckResult_MultiMessageEnd};
  return ExchangePacket(session.get(), end, packet, &peerClosed);
}
