// The e-mail result of a failed connection to the SMTP server, in the codes the e-mail
// family defines: -4000006 the name does not resolve, -4000008 no connection (also when
// the server refuses it at once; an SMTP connection has no proxy to blame), -4000031
// no answer in time; any other socket code is added to the family base.
#pragma once

int MailConnectFailure(int socketCode);
