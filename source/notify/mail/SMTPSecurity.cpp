// SMTP over TLS: implicit TLS (RFC 8314) and STARTTLS (RFC 3207).
#include "source/notify/mail/SMTPSecurity.hpp"

#include <strings.h>


#include "frame/DebugTrace.hpp"
#include "source/notify/mail/SMTPLimits.hpp"
#include "source/notify/mail/SMTPReply.hpp"
#include "source/util/net/LineDialogue.hpp"
#include "source/util/net/OrvSocket.hpp"

namespace smtp_security {
namespace {

// Moves an SMTP connection to TLS and turns the outcome into mail result codes. ConnectResult
// covers the connection made with TLS from the start, and Upgrade covers STARTTLS after the first
// EHLO. Upgrade checks the offer, asks for the switch, demands a 220, empties both receive buffers
// and only then starts the handshake. Both paths report TLS failures through TlsFailed, so the
// trace carries the socket's reason.
const char kLabel[] = "CSMTPSession::StartTLS";

// Drops what already waits on the socket: nothing the server may rightly send comes
// before our ClientHello.
void DiscardPending(OrvSocket* socket) {
  // The old time-out is put back after the drain because the handshake that follows runs on this
  // same socket.
  const int timeout = socket->getTimeOut();
  socket->setTimeOut(0);  // recvWithTimeOut with no time-out only polls
  char scrap[512];
  int dropped = 0;
  for (int n; (n = socket->recvWithTimeOut(scrap, static_cast<int>(sizeof scrap), 0)) > 0;) dropped += n;
  socket->setTimeOut(timeout);
  if (dropped > 0)
    DebugTrace(ORV_TRACE_WARN, kLabel, "%d bytes sent in the clear after 220 were discarded\n", dropped);
}

int TlsFailed(OrvSocket* socket, const std::string& server) {
  DebugTrace(ORV_TRACE_ERROR, kLabel, "TLS with %s failed (%s)\n", server.c_str(), socket->tlsFailure().c_str());
  return ORV_MAIL_TLS_FAILED;
}

}  // namespace

bool OffersStartTls(const std::string& ehloReply) { return CSMTPReply::OffersExtension(ehloReply, "STARTTLS"); }

// A handshake that times out matches neither TLS code and takes the last return, so it is reported
// as a time-out.
int ConnectResult(OrvSocket* socket, int connectCode, const std::string& server) {
  if (connectCode == OrvSocket::ERR_NONE) return 0;
  if (connectCode == OrvSocket::ERR_TLS_HANDSHAKE || connectCode == OrvSocket::ERR_TLS_PEER)
    return TlsFailed(socket, server);
  return ORVNOTIFY_FAMILY_MAIL + OrvSocket::PublicCode(connectCode);
}

int Upgrade(OrvSocket* socket, LineDialogue& dialogue, const Deadline& deadline, const std::string& ehloReply,
            const std::string& server, const net::TlsSettings& tls) {
  if (!OffersStartTls(ehloReply)) {
    DebugTrace(ORV_TRACE_ERROR, kLabel, "the server does not offer STARTTLS\n");
    return ORV_MAIL_NO_STARTTLS;
  }
  std::string reply;
  switch (dialogue.Exchange("STARTTLS\r\n", &reply, CSMTPReply::IsLastLine, deadline)) {
    case LineDialogue::kOk: break;
    case LineDialogue::kTimedOut: return ORV_MAIL_TIMEOUT;
    default: return ORV_MAIL_IO_FAILED;
  }
  // A reply without a leading number parses as 0 and so counts as a refusal, just as a 454 does.
  const int code = CSMTPReply::ParseCode(reply.c_str());
  if (code != 220) {
    DebugTrace(ORV_TRACE_ERROR, kLabel, "the server refused STARTTLS with %d\n", code);
    return ORV_MAIL_NO_STARTTLS;
  }
  if (dialogue.HasPending())
    DebugTrace(ORV_TRACE_WARN, kLabel, "bytes sent in the clear after 220 were discarded\n");
  // The dialogue may hold bytes it has already read past the 220, so its buffer and the socket
  // both need emptying before the handshake.
  dialogue.DiscardPending();
  DiscardPending(socket);
  if (socket->startTLS(server.c_str(), tls)) return 0;
  // A handshake that ran out of time is a time-out, not a TLS failure.
  return socket->internalError() == OrvSocket::ERR_TIMEOUT ? ORV_MAIL_TIMEOUT : TlsFailed(socket, server);
}

}  // namespace smtp_security
