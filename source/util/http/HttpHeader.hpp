// CHttpHeader: the ordered list of header fields shared by requests and responses
// (RFC 9110 section 5). Names match without regard to case and keep the case in which
// they were first added; a name holds no ":", CR or LF, a value no CR or LF, and neither
// is empty. One thread at a time.
#pragma once

#include "source/util/text/ByteString.hpp"

class CHttpHeader {
 public:
  CHttpHeader();
  CHttpHeader(const CHttpHeader& other) = default;
  CHttpHeader& operator=(const CHttpHeader& other) = default;
  virtual ~CHttpHeader();
  virtual void clear();

  // Replaces the first field of that name, or appends.
  bool setHeader(const char* name, const char* value);
  bool setHeader(const char* name, int value);
  // Always appends.
  bool addHeader(const char* name, const char* value);
  bool getHeader(const char* name, CByteString& value) const;
  // The value as a decimal number: only digits and "+-", and within the int range.
  bool getHeaderInt(const char* name, int& value) const;
  bool hasHeader(const char* name) const { return find(name) >= 0; }
  void removeHeader(const char* name);
  // "Name: value\r\n" for each field in order.
  CByteString headersText() const;
  // Lines separated by "\r\n", each "Name: value". Every line is tried; false when any
  // line was refused.
  bool parseHeaders(const char* text);

  int headerCount() const { return m_names.GetSize(); }
  const CByteString& headerName(int i) const { return m_names[i]; }
  const CByteString& headerValue(int i) const { return m_values[i]; }

 protected:
  int find(const char* name) const;
  // Trims both and checks them; false when the pair may not be stored.
  static bool normalise(const char* name, const char* value, CByteString& n, CByteString& v);
  void wipeValues();

 private:
  CByteStringArray m_names;
  CByteStringArray m_values;
};
