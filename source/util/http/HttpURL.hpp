// CURL: the target of an HTTP request split into scheme, host, port, directory part and
// file part (RFC 3986 authority and path, parsed leniently), plus the normalised text.
// An IPv6 literal is written "[v6]" in the texts (RFC 3986 3.2.2) and kept bare as the host.
// A value class; one thread at a time.
#pragma once

#include "source/util/text/ByteString.hpp"

class CURL {
 public:
  CURL();
  CURL(const CURL& other) = default;
  CURL& operator=(const CURL& other) = default;
  virtual ~CURL();

  void reset();
  // False for an empty text, a text holding CR or LF, or a port that is not 1 to 65535;
  // the fields are then unchanged.
  bool parse(const char* text, bool withScheme);
  // Builds the URL from parts; the caller checks the parts (CHttpRequest::setURL).
  void set(const char* host, const char* pathText, int port, const char* scheme);

  const CByteString& getURL() const { return m_url; }
  const CByteString& getScheme() const { return m_scheme; }
  const CByteString& getHost() const { return m_host; }
  int getPort() const { return m_port; }
  const CByteString& getPath() const { return m_path; }
  const CByteString& getFile() const { return m_file; }
  // path + file: the target of an origin-form request line.
  CByteString getRequestURI() const;
  // True for the "https" scheme.
  bool isSecure() const;
  // host as it is written in an authority: an IPv6 literal in brackets.
  static CByteString AuthorityHost(const CByteString& host);
  // host, then ":port" unless the port is 80.
  CByteString getHostPort() const;
  // The "Host" field value (RFC 9110 7.2): host, then ":port" unless the port is the
  // scheme's default (80 for http, 443 for https).
  CByteString getHostField() const;

 private:
  CByteString m_url;
  CByteString m_scheme;
  CByteString m_host;
  int m_port;
  CByteString m_path;
  CByteString m_file;
};
