// CIMSenderICQ: OSCAR login over FLAP frames, the BOS sign-on and ICBM messages.
#include "source/notify/im/oscar/IMSenderICQ.hpp"

#include "frame/DebugTrace.hpp"
#include "orvnotify/orvnotify_im.h"
#include "source/notify/im/BlockedAccounts.hpp"
#include "source/notify/im/IMPause.hpp"
#include "source/notify/im/oscar/OscarBuddies.hpp"
#include "source/notify/im/oscar/OscarLogin.hpp"
#include "source/notify/im/oscar/OscarText.hpp"
#include "source/util/text/Random.hpp"

namespace {

const char kAuthLabel[] = "ICQ:Auth";

constexpr uint32_t kFlapVersion = 1;
enum : uint16_t { kTlvAccount = 0x01, kTlvRoasted = 0x02, kTlvCookie = 0x06, kTlvDigest = 0x25, kTlvMultiConn = 0x4A };
// A TLV type has meaning only inside the frame or block that carries it, so 0x02 and 0x06 here do
// not clash with kTlvRoasted and kTlvCookie above.
enum : uint16_t { kTlvCapabilities = 0x05, kTlvMessage = 0x02, kTlvAckRequest = 0x03, kTlvStore = 0x06 };
enum : uint16_t { kTlvFeatures = 0x0501, kTlvText = 0x0101 };
enum : uint16_t { kIcbmChannelPlain = 1 };
constexpr uint16_t kIcbmTrailer = 0xFFFF;  // charset subset, after the character-set field
constexpr uint32_t kIcbmRequestLow = 0x0006;

// SNAC (family, subtype) pairs of the sign-on and of messaging.
struct Snac {
  uint16_t family, subtype;
};
constexpr Snac kFamilyVersions = {0x01, 0x17};
constexpr Snac kRateRequest = {0x01, 0x06};
constexpr Snac kRateAck = {0x01, 0x08};
constexpr Snac kSetCapabilities = {0x02, 0x04};
constexpr Snac kIcbmParameters = {0x04, 0x04};
constexpr Snac kClientReady = {0x01, 0x02};
constexpr Snac kContactListRequest = {0x13, 0x04};
constexpr Snac kIcbmSend = {0x04, 0x06};
constexpr Snac kIcbmError = {0x04, 0x01};
constexpr Snac kKeyRequest = {0x17, 0x06};
constexpr Snac kAimLogin = {0x17, 0x02};

// Pairs of family and version, sent as plain 16-bit numbers: family 4 version 1, family 3 version
// 1, family 2 version 1, family 1 version 3.
const uint16_t kFamilyVersionPairs[] = {4, 1, 3, 1, 2, 1, 1, 3};
const uint16_t kRateClasses[] = {1, 2, 3, 4, 5};
const uint16_t kReadyFamily[] = {4, 1, 0x0110, 0x0629};
const uint8_t kCapabilities[16] = {0x09, 0x46, 0x13, 0x45, 0x4C, 0x7F, 0x11, 0xD1,
                                   0x82, 0x22, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00};
constexpr uint32_t kIcbmParameterChannel = 4;

uint16_t FirstSequence(uint32_t seed) { return oscar::FirstSequence(RandomNext(), seed); }

// The ICQ answer has its TLVs right after the FLAP header, at byte 6. The AIM answer is a SNAC, so
// they start 10 bytes later, at byte 16.
constexpr size_t kIcqAnswerOffset = CFlapPacket::kHeaderLength;
constexpr size_t kAimAnswerOffset = CFlapPacket::kHeaderLength + CFlapPacket::kSnacLength;

}  // namespace

CIMSenderICQ::CIMSenderICQ(int kind) : CIMSender(kind) {}

// Has to happen here: by the time the base destructor runs, this class's members are gone and a
// virtual call would no longer reach this override. The qualified name states that no dispatch is
// wanted.
CIMSenderICQ::~CIMSenderICQ() { CIMSenderICQ::logout(); }

// All outgoing frames share m_send, so starting one discards the frame before it, and a reference
// from an earlier call now shows the new frame. Each call uses up a sequence number, even if the
// frame is never sent; after 65535 the number wraps to 0.
CFlapPacket& CIMSenderICQ::frame(uint8_t channel) {
  m_send.reset();
  m_send.setHeader(channel, m_sequence++);
  return m_send;
}

CFlapPacket& CIMSenderICQ::snac(uint16_t family, uint16_t subtype, uint32_t requestId) {
  frame(CFlapPacket::kChannelData).appendSNAC(family, subtype, requestId);
  return m_send;
}

bool CIMSenderICQ::sendFrame() {
  if (m_send.send(socket())) return true;
  return setResult(ORV_IM_IO_FAILED);
}

bool CIMSenderICQ::receiveFrame(int ifNothing) {
  switch (m_recv.receive(socket())) {
    case CFlapPacket::kFrame:
      return true;
    case CFlapPacket::kSilent:  // nothing within the time-out: that is what happened
      return setResult(ORV_IM_TIMEOUT);
    case CFlapPacket::kClosed:
      return setResult(ifNothing);
    default:
      return setResult(ORV_IM_IO_FAILED);
  }
}

bool CIMSenderICQ::receiveSignOnFrame() {
  if (!receiveFrame(ORV_IM_IO_FAILED)) return false;
  return m_recv.isSignOff() ? setResult(ORV_IM_IO_FAILED) : true;
}

bool CIMSenderICQ::login(const im::IMAccount& login) {
  const std::string& account = login.user;
  if (im::IsAccountBlocked(m_kind, account)) return setResult(ORV_IM_BLOCKED);
  if (!connectTo(login.host, login.port, 0)) return false;
  if (!authorize(account, login.password.get())) return false;
  m_sequence = FirstSequence(m_sequence);
  if (!connectTo(m_bosHost, m_bosPort, 0)) return false;
  return signOnBOS(account);
}

bool CIMSenderICQ::authorize(const std::string& account, const std::string& password) {
  m_sequence = FirstSequence(1);
  if (!receiveFrame(ORV_IM_NO_SERVER)) return false;
  if (!m_recv.isServerHello()) return setResult(ORV_IM_UNEXPECTED);
  bool proven = m_kind == IM_AIM ? proveAIM(account, password) : proveICQ(account, password);
  if (!proven) return false;

  oscar::LoginAnswer answer;
  int parsed = oscar::ParseLoginAnswer(m_recv, m_kind == IM_AIM ? kAimAnswerOffset : kIcqAnswerOffset, &answer);
  if (parsed == 0 && answer.hasBos) {
    m_bosHost = answer.bosHost;
    m_bosPort = answer.bosPort;
    m_cookie = answer.cookie;
    WipeSecret(&answer.cookie);
    DebugTrace(ORV_TRACE_INFO, kAuthLabel, "Logon Ready\n");
  } else if (parsed == 0 &&
             (answer.error == oscar::kErrorRateLimit || answer.error == oscar::kErrorReconnectTooFast)) {
    im::BlockAccount(m_kind, account);
    DebugTrace(ORV_TRACE_INFO, kAuthLabel, "Block user %s \n", account.c_str());
  } else if (parsed == 0) {
    DebugTrace(ORV_TRACE_INFO, kAuthLabel, "Authentication failed for user %s\n", account.c_str());
  }
  m_recv.wipe();  // it held the cookie
  // Sign off from the login server either way; the next connect makes a new socket.
  frame(CFlapPacket::kChannelSignOff);
  m_send.send(socket());
  socket()->close();
  if (parsed != 0) return setResult(parsed);
  return answer.hasBos ? true : setResult(ORV_IM_REFUSED);
}

bool CIMSenderICQ::proveICQ(const std::string& account, const std::string& password) {
  SecretString roasted(oscar::RoastPassword(password));
  CFlapPacket& f = frame(CFlapPacket::kChannelSignOn);
  f.append32(kFlapVersion);
  f.appendTLV(kTlvAccount, account);
  f.appendTLV(kTlvRoasted, roasted.get());
  oscar::AppendIdentification(f, m_kind);
  bool sent = sendFrame();
  m_send.wipe();  // the roasted password leaves the buffer
  return sent && receiveFrame(ORV_IM_IO_FAILED);
}

bool CIMSenderICQ::proveAIM(const std::string& account, const std::string& password) {
  frame(CFlapPacket::kChannelSignOn).append32(kFlapVersion);
  if (!sendFrame()) return false;
  snac(kKeyRequest.family, kKeyRequest.subtype).appendTLV(kTlvAccount, account);
  if (!sendFrame() || !receiveFrame(ORV_IM_IO_FAILED)) return false;
  std::string key;
  int parsed = oscar::ParseKeyAnswer(m_recv, &key);
  if (parsed != 0) return setResult(parsed);
  unsigned char digest[16];
  oscar::AimPasswordDigest(key, password, digest);
  CFlapPacket& f = snac(kAimLogin.family, kAimLogin.subtype);
  f.appendTLV(kTlvAccount, account);
  f.appendTLV(kTlvDigest, digest, sizeof digest);
  WipeSecret(digest, sizeof digest);
  oscar::AppendIdentification(f, m_kind);
  uint8_t one = 1;
  f.appendTLV(kTlvMultiConn, &one, 1);
  bool sent = sendFrame();
  m_send.wipe();
  return sent && receiveFrame(ORV_IM_IO_FAILED);
}

bool CIMSenderICQ::signOnBOS(const std::string& account) {
  if (!receiveFrame(ORV_IM_NO_SERVER)) return false;
  if (!m_recv.isServerHello()) return setResult(ORV_IM_NO_SERVER);

  CFlapPacket& cookie = frame(CFlapPacket::kChannelSignOn);
  cookie.append32(kFlapVersion);
  cookie.appendTLV(kTlvCookie, m_cookie.get());
  bool sent = sendFrame();
  m_send.wipe();
  if (!sent || !receiveSignOnFrame()) return false;

  CFlapPacket& versions = snac(kFamilyVersions.family, kFamilyVersions.subtype);
  for (uint16_t v : kFamilyVersionPairs) versions.append16(v);
  if (!sendFrame() || !receiveSignOnFrame()) return false;

  snac(kRateRequest.family, kRateRequest.subtype);
  if (!sendFrame() || !receiveSignOnFrame()) return false;

  CFlapPacket& rates = snac(kRateAck.family, kRateAck.subtype);
  for (uint16_t c : kRateClasses) rates.append16(c);
  if (!sendFrame()) return false;

  snac(kSetCapabilities.family, kSetCapabilities.subtype).appendTLV(kTlvCapabilities, kCapabilities,
                                                                    sizeof kCapabilities);
  if (!sendFrame()) return false;

  snac(kIcbmParameters.family, kIcbmParameters.subtype).append32(kIcbmParameterChannel);
  if (!sendFrame() || !receiveSignOnFrame()) return false;

  m_account = account;
  CFlapPacket& ready = snac(kClientReady.family, kClientReady.subtype);
  for (uint16_t v : kReadyFamily) ready.append16(v);
  if (!sendFrame()) return false;

  // The sign-on counts as a send: the first message waits its 3 seconds too.
  m_nextSend = Deadline::In(kPauseMs);
  m_requestCounter = 1;
  return setResult(0);
}

void CIMSenderICQ::pause() {
  if (m_nextSend.IsSet()) im::SleepMs(m_nextSend.LeftMs());
  m_nextSend = Deadline::In(kPauseMs);
  // Whatever the server sent meanwhile; only a frame that begins within the wait is read.
  m_recv.receive(socket(), kDrainWaitMs);
}

bool CIMSenderICQ::isBuddy(const std::string& destination) const {
  // A list fetched under another account counts as no list, so sendMsg fetches a new one after a
  // change of account.
  if (m_listAccount != m_account) return false;
  for (const std::string& buddy : m_buddies)
    if (oscar::SameScreenName(buddy, destination)) return true;
  return false;
}

bool CIMSenderICQ::fetchContactList() {
  snac(kContactListRequest.family, kContactListRequest.subtype);
  if (!sendFrame() || !receiveFrame(ORV_IM_IO_FAILED)) return false;
  // Set before the parse, which is harmless when that fails: ParseContactList then leaves
  // m_buddies empty, nobody is found, and the next message fetches again.
  m_listAccount = m_account;
  int parsed = oscar::ParseContactList(m_recv, &m_buddies);
  return parsed == 0 ? true : setResult(parsed);
}

bool CIMSenderICQ::sendMsg(const std::string& destination, const char* text, unsigned int length, int mulType,
                           std::string*) {
  setResult(0);
  pause();
  if (!isBuddy(destination)) {
    if (!fetchContactList()) return false;
    if (!isBuddy(destination)) return setResult(ORV_IM_NOT_REACHED);
  }
  oscar::MessageText message = oscar::PrepareText(text, length, mulType);
  auto textLength = static_cast<uint16_t>(message.bytes.size());

  CFlapPacket& f = snac(kIcbmSend.family, kIcbmSend.subtype,
                        static_cast<uint32_t>(m_requestCounter++) << 16 | kIcbmRequestLow);
  for (int i = 0; i < 3; ++i) f.append16(static_cast<uint16_t>(RandomNext()));  // message cookie
  f.append16(0);
  f.append16(kIcbmChannelPlain);
  uint8_t nameLength = static_cast<uint8_t>(destination.size());
  f.appendBytes(&nameLength, 1);
  f.appendBytes(destination.data(), nameLength);
  f.append16(kTlvMessage);
  f.append16(static_cast<uint16_t>(textLength + 13));
  uint8_t one = 1;
  f.appendTLV(kTlvFeatures, &one, 1);
  f.append16(kTlvText);
  f.append16(static_cast<uint16_t>(textLength + 4));
  f.append16(message.charset);
  f.append16(kIcbmTrailer);
  f.appendBytes(message.bytes.data(), message.bytes.size());
  f.appendTLV(kTlvAckRequest, nullptr, 0);
  f.appendTLV(kTlvStore, nullptr, 0);
  if (!sendFrame()) return false;

  // A closed connection, a sign-off or an ICBM error means the message was lost.
  switch (m_recv.receive(socket())) {
    case CFlapPacket::kClosed:
    case CFlapPacket::kBroken:
      return setResult(ORV_IM_IO_FAILED);
    case CFlapPacket::kFrame:
      if (m_recv.isSignOff() || m_recv.isSnac(kIcbmError.family, kIcbmError.subtype))
        return setResult(ORV_IM_IO_FAILED);
      break;
    case CFlapPacket::kSilent:
      break;
  }
  m_nextSend = Deadline::In(kPauseMs);
  return setResult(message.cut ? ORV_IM_MESSAGE_CUT : 0);
}

// Combines two tests: reading what has already arrived, then sending a keep-alive. The limit of 64
// frames keeps a server that never stops sending from holding the caller here. A successful send
// shows only that the socket took the frame, not that the server received it.
bool CIMSenderICQ::isAlive() {
  OrvSocket* s = socket();
  bool alive = s != nullptr;
  // Whatever arrived since: the end of the connection or a sign-off says it is gone.
  for (int drained = 0; alive && drained < 64; ++drained) {
    // Waits 1 ms and not 0, because receive takes 0 to mean the socket's own time-out.
    CFlapPacket::Received r = m_recv.receive(s, 1);
    if (r == CFlapPacket::kSilent) break;
    alive = r == CFlapPacket::kFrame && !m_recv.isSignOff();
  }
  if (alive) {
    frame(CFlapPacket::kChannelAlive);
    alive = m_send.send(s);
  }
  DebugTrace(ORV_TRACE_INFO, "ICQ::IsAlive", "Checking alive return: %d\n", alive ? 1 : 0);
  return alive;
}

// The destructor calls this even after an earlier logout; without a socket the sign-off is
// skipped. Whether the sign-off could be sent does not affect the result.
bool CIMSenderICQ::logout() {
  if (socket() != nullptr) {
    frame(CFlapPacket::kChannelSignOff);
    m_send.send(socket());
    DebugTrace(ORV_TRACE_INFO, "ICQ::Logout", "Send Logout to ICQ Server\n");
  }
  m_cookie = std::string();
  return CIMSender::logout();
}
