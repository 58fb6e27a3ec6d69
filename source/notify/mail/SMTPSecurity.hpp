// TLS for an SMTP session, shared by the mail object and the channel sender: implicit TLS
// before the greeting (RFC 8314 3.3, started by net::ConnectOn) and the STARTTLS upgrade
// after EHLO (RFC 3207). Both take the session's TlsSettings to the one place that makes
// TLS sessions (OrvSecureHandler: chain and host name checked inside the handshake, the
// trust store of TrustStore.hpp), so a refused certificate fails the handshake itself.
//
// STARTTLS: C: STARTTLS  S: 220 ...  <handshake>  C: EHLO ...
// Whatever the server sent after that 220 and before the handshake is discarded: it was
// sent in the clear and must never be read as a reply inside TLS (response injection).
#pragma once

#include <string>

#include "orvnotify/orvnotify_mail.h"
#include "source/util/net/TlsSettings.hpp"

class Deadline;
class LineDialogue;
class OrvSocket;

namespace smtp_security {

// True when one line of an EHLO reply (RFC 5321 4.1.1.1) is the STARTTLS keyword.
bool OffersStartTls(const std::string& ehloReply);

// What net::ConnectOn's code (implicit TLS included) means for the session: 0;
// ORV_MAIL_TLS_FAILED for a failed handshake or a refused certificate (traced with the
// reason), else the socket's public code in the mail family (a time-out, in the
// handshake too, is ORV_MAIL_TIMEOUT).
int ConnectResult(OrvSocket* socket, int connectCode, const std::string& server);

// Given the reply to the first EHLO: STARTTLS through the session's dialogue, its 220,
// the handshake, all by the deadline. 0, or
// ORV_MAIL_NO_STARTTLS (not offered, or refused: nothing more was sent),
// ORV_MAIL_TLS_FAILED, ORV_MAIL_TIMEOUT or ORV_MAIL_IO_FAILED.
int Upgrade(OrvSocket* socket, LineDialogue& dialogue, const Deadline& deadline, const std::string& ehloReply,
            const std::string& server, const net::TlsSettings& tls);

}  // namespace smtp_security
