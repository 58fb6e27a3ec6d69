/*
 * Holds one MSN conversation made of protocol lines. login goes from the dispatch server to a
 * notification server, proves the account with a Passport ticket and goes online; sendMessage then
 * asks that server for a switchboard, opens a second connection there and hands over one message.
 * login has to come first, since it sets the socket, account, settings and transaction counter
 * that the other steps use. sendAll, readLine and open check the call's deadline before they act.
 * A line that a step does not expect usually goes to processSrvMsg, which traces errors, answers
 * challenges and consumes payloads.
 */
#include "source/notify/im/msn/MsnSession.hpp"

#include <openssl/crypto.h>

#include <cstdlib>

#include "frame/DebugTrace.hpp"
#include "orvnotify/orvnotify_im.h"
#include "source/notify/im/IMSender.hpp"
#include "source/notify/im/msn/MsnPassport.hpp"
#include "source/notify/im/msn/MsnText.hpp"
#include "source/util/net/OrvSocket.hpp"
#include "source/util/net/SocketRef.hpp"

namespace msn {
namespace {

const char kLabel[] = "CIMSenderMSN";
// A notification-mail payload is dropped; anything larger is not one.
constexpr size_t kMaxPayload = LineReader::kMaxPayload;
// Below this the Passport request cannot finish in time.
constexpr int kPassportMinimumMs = 808;

// An empty string is not a number here, so a word missing from a short line fails the same test as
// a garbled one.
bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A line without a space comes back whole, so a bare "MSG" yields "MSG", which then fails the
// digit test in processSrvMsg.
std::string LastWord(const std::string& line) {
  size_t space = line.rfind(' ');
  return space == std::string::npos ? line : line.substr(space + 1);
}

// A missing word reads as empty, which lets callers compare word 2 or 3 of a short line without
// checking its length first.
std::string Word(const std::vector<std::string>& words, size_t i) { return i < words.size() ? words[i] : ""; }

// The text serves the trace alone; processSrvMsg returns the same code for all of these numbers.
const char* ServerErrorText(int code) {
  switch (code) {
    case 200: return "Syntax error";
    case 201: return "Invalid parameter";
    case 205: return "Invalid user";
    case 206: return "Domain name missing";
    case 207: return "Already logged in";
    case 208: return "Invalid username";
    case 209: return "Invalid fusername";
    case 210: return "User list full";
    case 215: return "User already there";
    case 216: return "User already on list";
    case 217: return "User not online";
    case 218: return "Already in mode";
    case 219: return "User is in the opposite list";
    case 231: return "Tried to add a contact to a group that doesn't exist";
    case 280: return "Switchboard failed";
    case 281: return "Transfer to switchboard failed";
    case 300: return "Required field missing";
    case 302: return "Not logged in";
    case 500: return "Internal server error";
    case 501: return "Database server error";
    case 510: return "File operation failed";
    case 520: return "Memory allocation failed";
    case 540: return "Wrong CHL value sent to server";
    case 600: return "Server is busy";
    case 601: return "Server is unavaliable";
    case 602: return "Peer nameserver is down";
    case 603: return "Database connection failed";
    case 604: return "Server is going down";
    case 707: return "Could not create connection";
    case 710: return "CVR parameters either unknown or not allowed";
    case 711: return "Write is blocking";
    case 712: return "Session is overloaded";
    case 713: return "Too many active users";
    case 714: return "Too many sessions";
    case 715: return "Not expected";
    case 717: return "Bad friend file";
    case 911: return "Authentication failed";
    case 913: return "Not allowed when offline";
    case 920: return "Not accepting new users";
    case 924: return "Passport account not yet verified";
    default: return "Unknow server error";
  }
}

}  // namespace

Session::~Session() {
  WipeSecret(&m_login.password);
}

// secret keeps the bytes out of the trace. A short write counts as a failure, because the peer
// would take the next command for the rest of this one.
int Session::sendAll(OrvSocket* socket, const std::string& bytes, bool secret) {
  if (!secret) DebugTrace(ORV_TRACE_DETAIL, kLabel, "Client -> Server\n%s\n\n", bytes.c_str());
  if (m_call.Expired()) return ORV_IM_TIMEOUT;
  int n = socket->send(bytes.data(), static_cast<int>(bytes.size()), true, 0);
  return n == static_cast<int>(bytes.size()) ? 0 : ORV_IM_IO_FAILED;
}

int Session::readLine(LineReader& reader, std::string& line) {
  if (m_call.Expired()) return ORV_IM_TIMEOUT;
  switch (reader.readLine(line, m_call)) {
    case LineReader::kOk:
      DebugTrace(ORV_TRACE_DETAIL, kLabel, "Server -> Client\n%s\n\n\n", line.c_str());
      return 0;
    case LineReader::kTimedOut:
      return ORV_IM_TIMEOUT;
    default:
      return ORV_IM_IO_FAILED;
  }
}

// The proxy comes from m_login, so login must have stored its parameters first. Attaching a reader
// is left to the caller, after the connection stands.
int Session::open(OrvSocket* socket, const Endpoint& server) {
  if (m_call.Expired()) return ORV_IM_TIMEOUT;
  socket->setDeadline(m_call);  // bounds the SOCKS set-up and every send too
  return ConnectIMSocket(socket, {server.host, server.port}, m_login.proxy, m_call.Cap(0));
}

int Session::login(OrvSocket* socket, const LoginParameters& parameters) {
  m_ns = socket;
  m_login = parameters;
  m_settings = ReadSettings();
  m_trid = 1;
  // ParseXfrNs appends to the list, so servers from an earlier login would otherwise be tried
  // again.
  m_servers.clear();
  int r = open(socket, m_login.dispatch);
  if (r != 0) return r;
  m_nsReader.attach(socket);
  // The chain stops at the first step that fails and keeps its code in r. With the counter
  // starting at 1, the dispatch server sees VER 1, CVR 2 and USR 3, and the notification server
  // VER 4, CVR 5, USR 6, USR 7 and CHG 8.
  if ((r = checkVersion()) != 0 || (r = checkNSInfo()) != 0 || (r = connectNS()) != 0 || (r = auth()) != 0 ||
      (r = noteStatus()) != 0)
    return r;
  return 0;
}

// Runs twice in a login, once for each server, since a new connection has to agree on the protocol
// version again. After a wrong answer processSrvMsg gets the line, but its result does not change
// the code returned.
int Session::checkVersion() {
  std::string line;
  int r = sendAll(m_ns, "VER " + std::to_string(m_trid++) + " MSNP10 MSNP9 CVR0\r\n");
  if (r == 0) r = readLine(m_nsReader, line);
  if (r != 0) return r;
  if (Word(Words(line), 0) != "VER") {
    processSrvMsg(line, m_ns, m_nsReader);
    return ORV_IM_UNEXPECTED;
  }
  r = sendAll(m_ns, "CVR " + std::to_string(m_trid++) + " 0x0409 winnt 5.1 i386 MSNMSGR 6.2.0137 MSMSGS " +
                        m_login.account + "\r\n");
  if (r == 0) r = readLine(m_nsReader, line);
  if (r != 0) return r;
  if (Word(Words(line), 0) != "CVR") {
    processSrvMsg(line, m_ns, m_nsReader);
    return ORV_IM_UNEXPECTED;
  }
  return 0;
}

int Session::checkNSInfo() {
  std::string line;
  int r = sendAll(m_ns, "USR " + std::to_string(m_trid++) + " TWN I " + m_login.account + "\r\n");
  if (r == 0) r = readLine(m_nsReader, line);
  if (r != 0) return r;
  if (!IsXfrNs(line)) {
    processSrvMsg(line, m_ns, m_nsReader);
    return ORV_IM_UNEXPECTED;
  }
  ParseXfrNs(line, m_servers);
  // A redirect whose addresses are all invalid leaves the list empty, and connectNS would have
  // nothing to try.
  return m_servers.empty() ? ORV_IM_UNEXPECTED : 0;
}

int Session::connectNS() {
  for (const Endpoint& server : m_servers) {
    int r = open(m_ns, server);
    if (r == 0) {
      // Attaching drops whatever the dispatch server left in the buffer, which would otherwise be
      // read as this server's first answer.
      m_nsReader.attach(m_ns);
      return 0;
    }
    // A timeout means that the whole call has run out of time, so the remaining addresses are not
    // tried.
    if (r == ORV_IM_TIMEOUT) return r;
    DebugTrace(ORV_TRACE_DETAIL, kLabel, "Retry another NS: (%s:%d)\n\n", server.host.c_str(), server.port);
  }
  return ORV_IM_NO_SERVER;
}

int Session::auth() {
  int r = checkVersion();
  if (r != 0) return r;
  std::string line;
  r = sendAll(m_ns, "USR " + std::to_string(m_trid++) + " TWN I " + m_login.account + "\r\n");
  if (r == 0) r = readLine(m_nsReader, line);
  if (r != 0) return r;
  size_t s = line.find(" S ");
  if (Word(Words(line), 0) != "USR" || line.find("TWN") == std::string::npos || s == std::string::npos) {
    processSrvMsg(line, m_ns, m_nsReader);
    return ORV_IM_IO_FAILED;
  }
  // For "USR 6 TWN S abc" the search finds " S ", and skipping its three characters leaves "abc",
  // the challenge that goes into the Passport authorization.
  m_challenge = line.substr(s + 3);

  if (m_call.Cap(0) < kPassportMinimumMs) return ORV_IM_TIMEOUT;
  std::string authorization =
      PassportAuthorization(m_settings.serviceHost, m_login.account, m_login.password, m_challenge);
  std::string ticket;
  r = PassportLogin(m_settings.passportHost, authorization, m_login.proxy, m_call, ticket);
  WipeSecret(&authorization);
  if (r != 0) return r;
  if (m_call.Expired()) {
    WipeSecret(&ticket);
    return ORV_IM_TIMEOUT;
  }
  std::string command = "USR " + std::to_string(m_trid++) + " TWN S " + ticket + "\r\n";
  WipeSecret(&ticket);
  r = sendAll(m_ns, command, true);
  // The command holds the ticket, so it is wiped before r is examined, after a failed send as
  // well.
  WipeSecret(&command);
  if (r == 0) r = readLine(m_nsReader, line);
  if (r != 0) return r;
  std::vector<std::string> words = Words(line);
  if (Word(words, 0) == "USR" && Word(words, 2) == "OK") return 0;
  processSrvMsg(line, m_ns, m_nsReader);
  return ORV_IM_REFUSED;
}

int Session::noteStatus() {
  int r = sendAll(m_ns, "CHG " + std::to_string(m_trid++) + " NLN\r\n");
  if (r != 0) return r;
  // No count limits this loop: it ends with the confirmation, with an error from processSrvMsg, or
  // when readLine meets the call's deadline.
  for (;;) {
    std::string line;
    if ((r = readLine(m_nsReader, line)) != 0) return r;
    std::vector<std::string> words = Words(line);
    if (Word(words, 0) == "CHG" && Word(words, 2) == "NLN") return 0;
    // Presence, mail and challenges may come first; a lying or failing one ends the wait.
    if ((r = processSrvMsg(line, m_ns, m_nsReader)) != 0) return r;
  }
}

// Returns 0 when the line was dealt with or can be ignored, so that the caller may read on. socket
// and reader must belong to the same connection, since a payload is read from one and a challenge
// answered on the other.
int Session::processSrvMsg(const std::string& line, OrvSocket* socket, LineReader& reader) {
  if (line.empty()) {
    DebugTrace(ORV_TRACE_ERROR, kLabel, "Server return null msg\n");
    return ORV_IM_IO_FAILED;
  }
  if (line.size() < 3) {
    DebugTrace(ORV_TRACE_ERROR, kLabel, "Server return invalid msg\n");
    return ORV_IM_IO_FAILED;
  }
  std::string token = Word(Words(line), 0);
  DebugTrace(ORV_TRACE_DETAIL, kLabel, "Server return token=%s\n", token.c_str());
  // A three-digit first word is a server error: "217 5" is traced as "User not online" and returns
  // ORV_IM_IO_FAILED.
  if (token.size() == 3 && AllDigits(token)) {
    int code = static_cast<int>(std::strtol(token.c_str(), nullptr, 10));
    DebugTrace(ORV_TRACE_ERROR, kLabel, "Server response error [%d:%s]\n\n", code, ServerErrorText(code));
    return ORV_IM_IO_FAILED;
  }
  if (token == "MSG") {
    std::string count = LastWord(line);
    // At most six digits are converted, which rules out overflow; 999999 still converts and is
    // then refused as larger than 65536.
    if (!AllDigits(count) || count.size() > 6) return ORV_IM_IO_FAILED;
    size_t length = std::strtoul(count.c_str(), nullptr, 10);
    if (length < 1 || length > kMaxPayload) return ORV_IM_IO_FAILED;
    std::string payload;
    // The payload is read only to be dropped. Left in the stream, its text would be taken for
    // protocol lines.
    LineReader::Result got = reader.readExact(length, payload, m_call);
    if (got == LineReader::kTimedOut) return ORV_IM_TIMEOUT;
    return got == LineReader::kOk ? 0 : ORV_IM_IO_FAILED;
  }
  if (token == "CHL") {
    std::string challenge = LastWord(line);
    // The 32 announces the length of the answer, which is why no line end follows it. The counter
    // moves on only after a successful send.
    std::string answer = "QRY " + std::to_string(m_trid) + " " + m_settings.clientId + " 32\r\n" +
                         ChallengeAnswer(challenge, m_settings.clientKey);
    int r = sendAll(socket, answer, true);
    WipeSecret(&answer);
    if (r != 0) return r;
    ++m_trid;
    return 0;
  }
  return 0;
}

int Session::checkSBInfo(Endpoint& switchboard, std::string& cookie) {
  int r = sendAll(m_ns, "XFR " + std::to_string(m_trid++) + " SB\r\n");
  if (r != 0) return r;
  for (;;) {
    std::string line;
    if ((r = readLine(m_nsReader, line)) != 0) return r;
    // The notification server may send other lines ahead of its answer, so these are handled and
    // the wait goes on until an XFR arrives.
    if (Word(Words(line), 0) != "XFR") {
      if ((r = processSrvMsg(line, m_ns, m_nsReader)) != 0) return r;
      continue;
    }
    return ParseXfrSb(line, switchboard, cookie) ? 0 : ORV_IM_IO_FAILED;
  }
}

// Returns how many bytes hold at most limit characters, never splitting one. Only bytes that start
// a character are counted: with limit 2, "a", a two-byte letter and "b" give 3, because "b" would
// be the third character.
size_t Session::CutUTF8(const char* text, size_t length, size_t limit) {
  size_t characters = 0;
  for (size_t i = 0; i < length; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    bool starts = c < 0x80 || c >= 0xC0;
    if (starts && ++characters > limit) return i;
  }
  return length;
}

int Session::sendMessage(const std::string& destination, const char* text, size_t length) {
  if (m_ns != nullptr) m_ns->setDeadline(m_call);  // this call's deadline, on a reused login
  SocketRef sb(OrvSocket::CreateInstance(m_ns));
  if (!sb) return ORV_IM_CREATE_FAILED;
  Endpoint switchboard;
  std::string cookie;
  // Each attempt asks for a new switchboard and cookie instead of reusing the address that failed.
  // The third failed connection gives up with ORV_IM_NO_SERVER; a timeout gives up at once.
  for (int attempt = 1;; ++attempt) {
    int r = checkSBInfo(switchboard, cookie);
    if (r != 0) return r;
    r = open(sb.get(), switchboard);
    if (r == 0) break;
    if (r == ORV_IM_TIMEOUT) return r;
    if (attempt == 3) {
      DebugTrace(ORV_TRACE_ERROR, kLabel, "Failed to connect SB server(%s:%d)\n\n", switchboard.host.c_str(),
                 switchboard.port);
      return ORV_IM_NO_SERVER;
    }
    DebugTrace(ORV_TRACE_DETAIL, kLabel, "Retry aonther SB server(%s:%d)\n\n", switchboard.host.c_str(),
               switchboard.port);
  }
  int r = 0;
  LineReader reader;
  reader.attach(sb.get());
  std::string line;
  // The switchboard connection is new for each message, so its commands carry the fixed numbers 1,
  // 2 and 3 and leave m_trid to the notification server.
  r = sendAll(sb.get(), "USR 1 " + m_login.account + " " + cookie + "\r\n", true);
  if (r == 0) r = readLine(reader, line);
  if (r != 0) return r;
  std::vector<std::string> words = Words(line);
  if (Word(words, 0) != "USR" || Word(words, 2) != "OK" || Word(words, 3) != m_login.account) {
    processSrvMsg(line, sb.get(), reader);
    return ORV_IM_IO_FAILED;
  }

  std::string contact = destination;
  // Only A to Z are lowered. The JOI line below is compared with contact exactly, so the same
  // lowered form has to be used in both places.
  for (char& c : contact) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  r = sendAll(sb.get(), "CAL 2 " + contact + "\r\n");
  if (r == 0) r = readLine(reader, line);
  if (r != 0) return r;
  words = Words(line);
  if (Word(words, 0) != "CAL" || Word(words, 2) != "RINGING") {
    processSrvMsg(line, sb.get(), reader);
    return ORV_IM_NOT_REACHED;
  }
  if (!AllDigits(Word(words, 3))) return ORV_IM_IO_FAILED;

  // RINGING only says that the contact is being called; JOI says that it has joined, and the
  // message must wait for that.
  if ((r = readLine(reader, line)) != 0) return r;
  words = Words(line);
  if (Word(words, 0) != "JOI" || Word(words, 1) != contact) {
    processSrvMsg(line, sb.get(), reader);
    return ORV_IM_IO_FAILED;
  }

  size_t n = CutUTF8(text, length, 400);
  const std::string& header = MessageHeader();
  // The announced length counts the bytes of header and text, not characters, and must match what
  // follows. The "A" asks for an acknowledgement, which the read below waits for.
  std::string command = "MSG 3 A " + std::to_string(header.size() + n) + "\r\n" + header;
  command.append(text, n);
  if ((r = sendAll(sb.get(), command)) != 0) return r;
  if ((r = readLine(reader, line)) != 0) return r;
  if (Word(Words(line), 0) == "ACK") {
    DebugTrace(ORV_TRACE_DETAIL, kLabel, "Successfully send message\n");
    return 0;
  }
  processSrvMsg(line, sb.get(), reader);
  return ORV_IM_IO_FAILED;
}

bool Session::isAlive() {
  if (m_ns == nullptr || m_call.Expired()) return false;
  m_ns->setDeadline(m_call);
  if (sendAll(m_ns, "PNG\r\n") != 0) return false;
  std::string line;
  if (readLine(m_nsReader, line) != 0) return false;
  if (Word(Words(line), 0) == "QNG") return true;
  // Something else was queued ahead of the reply. Handling it first also consumes a payload, so
  // the next read starts at a line.
  processSrvMsg(line, m_ns, m_nsReader);
  return readLine(m_nsReader, line) == 0;
}

// The farewell is sent without checking its result, and the socket is forgotten, not closed. A
// second call finds m_ns null and does nothing.
void Session::logout() {
  if (m_ns != nullptr && m_ns->handle() >= 0) m_ns->send("OUT\r\n", 5, true, 0);
  m_ns = nullptr;
}

}  // namespace msn
