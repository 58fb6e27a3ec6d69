// CSMTPMail: one e-mail message per SendMail call, each in its own complete SMTP
// session (connect, EHLO or HELO, optional AUTH, MAIL, RCPT, DATA, QUIT). Used by one
// thread at a time. Not copyable: assignment copies the settings, never the session.
#ifndef ORVNOTIFY_CSMTPMAIL_HPP
#define ORVNOTIFY_CSMTPMAIL_HPP

#include <orvnotify/orvnotify_export.h>
#include <orvnotify/orvnotify_mail.h>
#include <orvnotify/orvnotify_oauth.h>

class CSMTPMailImpl;

class ORVNOTIFY_API CSMTPMail {
 public:
  CSMTPMail();
  // The port is 1 to 65535: the unsigned short form takes every port; the short form
  // (kept for old callers) reads its value as the same 16 bits, so -12017 is port 53519;
  // the int form (a plain literal) takes the low 16 bits.
  CSMTPMail(const char* server, unsigned short port, const char* charset);
  CSMTPMail(const char* server, short port, const char* charset);
  CSMTPMail(const char* server, int port, const char* charset);
  ~CSMTPMail();
  CSMTPMail& operator=(const CSMTPMail& other);

  // Composed message; attachments are paths separated by "|" (or null); charset null
  // = the object's charset.
  int SendMail(const char* from, const char* to, const char* subject, const char* message,
               const char* attachments, const char* charset);
  // Ready-made message data.
  int SendMail(const char* from, const char* to, const char* data, unsigned long length);
  // Message data from a reader: called with a 2048-byte buffer until it returns 0;
  // a negative result aborts the send.
  int SendMail(const char* from, const char* to, int (*reader)(void* context, char* buffer, unsigned size),
               void* context);
  // A record with texts in their own charsets; conversionError (may be null) gets 0 or
  // the first conversion failure.
  int SendMail(ORV_MailStruct& mail, int* conversionError);

  void SetSMTPServer(const char* server);
  const char* GetSMTPServer() const;
  void SetSMTPPort(unsigned short port);
  void SetSMTPPort(short port);  // the same 16 bits, as the constructor
  void SetSMTPPort(int port);    // the low 16 bits
  // Exact for every port (the symbol is the one that returned short).
  unsigned short GetSMTPPort() const;
  void SetUserName(const char* user);
  const char* GetUserName() const;
  void SetPassword(const char* password);
  const char* GetPassword() const;
  void SetAuthMethod(ORV_AuthMethod method);
  // The access token of an OAuth2 login (AUTH_XOAUTH2, AUTH_OAUTHBEARER, AUTH_OAUTH_AUTO):
  // the token itself or where it comes from (orvnotify_oauth.h); the texts are copied,
  // null forgets it. A cached granted token that the server refuses is renewed once.
  void SetOAuthToken(const ORV_OAuthToken* token);
  ORV_AuthMethod GetAuthMethod() const;
  void SetCharset(const char* charset);
  const char* GetCharSet() const;
  // After a send: the recipients the server refused, separated by ",".
  const char* GetErrorMessage() const;
  // After a send: the server's reply line that decided it, code and text (for example
  // "501 5.1.3 bad address"): a recipient's refusal when the others got the message,
  // else the last reply the server sent; "" when the server sent none.
  const char* GetLastReply() const;
  // Milliseconds; returns the previous value. The time-out bounds the whole send on the
  // monotonic clock, however slowly the server sends: every wait from the connection to
  // the reply to QUIT shares it. 0 means no limit.
  int SetTimeout(int ms);
  // A fixed Message-ID ("left@right", without <>) for the composed messages that follow,
  // so that a message sent again is recognisable; null or "" = a fresh id per message.
  // False (and nothing changed) for a text that cannot be a Message-ID.
  bool SetMessageID(const char* id);
  // The code of the SMTP server's last reply in the last send (0 = none), to tell a
  // temporary refusal (4xx) from a permanent one (5xx).
  int GetLastReplyCode() const;
  // Plain (the default), STARTTLS or implicit TLS for later sends.
  void SetSecurity(ORV_MailSecurity security);

 private:
  CSMTPMail(const CSMTPMail&);  // not copyable: one implementation has one owner
  CSMTPMailImpl* m_impl;
};

#endif
