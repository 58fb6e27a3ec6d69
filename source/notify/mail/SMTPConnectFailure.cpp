// Connection failures of both SMTP sessions in the e-mail family's codes.
#include "source/notify/mail/SMTPConnectFailure.hpp"

#include "orvnotify/orvnotify_mail.h"

int MailConnectFailure(int socketCode) {
  // A plain socket reports an immediate refusal as its proxy code.
  if (socketCode == ORV_SOCK_PROXY_FAILED) socketCode = ORV_SOCK_CONNECT_FAILED;
  return ORVNOTIFY_FAMILY_MAIL + socketCode;
}
