// TLS for an SMTP session, shared by the mail object and the channel sender: implicit TLS
// before the greeting (RFC 8314 3.3) and the STARTTLS upgrade after EHLO (RFC 3207). The
// TLS itself is the socket's (OrvSocket::startTLS: chain and host name checked).
//
// STARTTLS: C: STARTTLS  S: 220 ...  <handshake>  C: EHLO ...
// Whatever the server sent after that 220 and before the handshake is discarded: it was
// sent in the clear and must never be read as a reply inside TLS (response injection).
#pragma once

#include <string>

#include "orvnotify/orvnotify_mail.h"

class Deadline;
class LineDialogue;
class OrvSocket;

namespace smtp_security {

// True when one line of an EHLO reply (RFC 5321 4.1.1.1) is the STARTTLS keyword.
bool OffersStartTls(const std::string& ehloReply);

// The handshake on a socket just connected; 0 or ORV_MAIL_TLS_FAILED.
int StartImplicit(OrvSocket* socket, const std::string& server);

// Given the reply to the first EHLO: STARTTLS through the session's dialogue, its 220,
// the handshake, all by the deadline. 0, or
// ORV_MAIL_NO_STARTTLS (not offered, or refused: nothing more was sent),
// ORV_MAIL_TLS_FAILED, ORV_MAIL_TIMEOUT or ORV_MAIL_IO_FAILED.
int Upgrade(OrvSocket* socket, LineDialogue& dialogue, const Deadline& deadline, const std::string& ehloReply,
            const std::string& server);

}  // namespace smtp_security
