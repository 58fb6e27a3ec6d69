// CSMTPChannel: an e-mail channel made by CORVNotify::EstabChannelSMTP. It fixes sender,
// recipients, server and charsets once and sends any number of messages, each in its
// own SMTP session through the pooled SMTP sender. Copies share one implementation,
// counted: the last copy released or destroyed frees it. One thread per handle at a time
// (copies used on two threads at once are the caller's to serialise); handles of
// different channels may send at once.
#ifndef ORVNOTIFY_CSMTPCHANNEL_HPP
#define ORVNOTIFY_CSMTPCHANNEL_HPP

#include <orvnotify/orvnotify_export.h>
#include <orvnotify/orvnotify_mail.h>
#include <orvnotify/orvnotify_oauth.h>

class CSMTPChannelImpl;

class ORVNOTIFY_API CSMTPChannel {
 public:
  CSMTPChannel(const CSMTPChannel& other);
  CSMTPChannel& operator=(const CSMTPChannel& other);

  // Destroys the handle and its implementation; the handle must not be used afterwards.
  void Release();
  // SendMail with the subject "Halvern Email Notification" and no attachments.
  int SendMessage(const char* message, unsigned length);
  // One message in one session; attachments are paths separated by "|" (or null). A
  // failure to create or connect the socket is not returned but kept for RecvResponse.
  int SendMail(const char* subject, unsigned subjectLength, const char* message, unsigned messageLength,
               const char* attachments);
  // The result of the last send that failed (SendMail returns it too); 0 when none did.
  int RecvResponse();
  // Seconds; 0 or less gives 30. It bounds the whole send, however slowly the server
  // sends (see CSMTPMail::SetTimeout).
  void SetTimeout(int seconds);
  void SetAuth(ORV_AuthMethod method, const char* user, const char* password);
  // The access token of an OAuth2 login (SetAuth with AUTH_XOAUTH2, AUTH_OAUTHBEARER or
  // AUTH_OAUTH_AUTO, and the user): the token or where it comes from, as
  // CSMTPMail::SetOAuthToken. The texts are copied; null forgets it.
  void SetOAuthToken(const ORV_OAuthToken* token);
  // Plain (the default), STARTTLS or implicit TLS for later sends.
  void SetSecurity(ORV_MailSecurity security);

 protected:
  friend class CORVNotify;
  explicit CSMTPChannel(CSMTPChannelImpl* impl);
  virtual ~CSMTPChannel();

  CSMTPChannelImpl* m_impl;
};

#endif
