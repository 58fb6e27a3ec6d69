// CHttpResponse reading. Every length taken from the peer (Content-Length, chunk sizes,
// line lengths) is checked before use:
//
//   status-line = HTTP-version SP status-code SP [ reason-phrase ] CRLF
//   chunk       = chunk-size [ chunk-ext ] CRLF chunk-data CRLF
//   last-chunk  = 1*("0") [ chunk-ext ] CRLF, then trailer fields and CRLF
#include "source/util/http/HttpResponse.hpp"

#include <strings.h>

#include <cstdlib>

#include <cstring>
#include <string>
#include <vector>

#include "frame/DebugTrace.hpp"
#include "source/util/http/HttpByteSource.hpp"
#include "source/util/http/HttpLimits.hpp"
#include "source/util/text/PercentEncoding.hpp"
#include "source/util/text/TextHelpers.hpp"

namespace {

const char kSocketLabel[] = "CHttpResponse::readFromSocket";
const char kContentLabel[] = "CHttpResponse::_readContent";

bool AllIn(const CByteString& text, const char* set) {
  if (text.IsEmpty()) return false;
  for (int i = 0; i < text.GetLength(); ++i)
    if (strchr(set, text[i]) == nullptr) return false;
  return true;
}

// RFC 9112 6.3: Content-Length = 1*DIGIT. Several fields, or a list in one, are valid
// only when every member is the same number; anything else (a sign, -1, two lengths)
// leaves the message length unknown, which is an error.
enum LengthField { kNoLength, kLength, kBadLength };

bool ParseDigits(const CByteString& text, long long* value) {
  int begin = 0, end = text.GetLength();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  if (begin == end) return false;
  long long v = 0;
  for (int i = begin; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    if (v > 0x7FFFFFFF) return false;  // more than any body this client takes
  }
  *value = v;
  return true;
}

LengthField ContentLengthOf(const CHttpHeader& header, long long* length) {
  LengthField found = kNoLength;
  for (int i = 0; i < header.headerCount(); ++i) {
    if (strcasecmp(header.headerName(i), "Content-Length") != 0) continue;
    CByteString rest = header.headerValue(i);
    for (;;) {
      int comma = rest.Find(',');
      long long value = 0;
      if (!ParseDigits(comma < 0 ? rest : rest.Left(comma), &value)) return kBadLength;
      if (found == kLength && value != *length) return kBadLength;
      found = kLength;
      *length = value;
      if (comma < 0) break;
      rest = rest.Mid(comma + 1);
    }
  }
  return found;
}

// The leading hex number of a chunk-size line (extensions after it are ignored); -1 when
// the line does not start with a hex digit or the size does not fit an int.
long long ChunkSize(const char* line) {
  while (*line == ' ' || *line == '\t') ++line;
  if (HexDigitValue(*line) < 0) return -1;
  long long size = 0;
  for (; HexDigitValue(*line) >= 0; ++line) {
    size = size * 16 + HexDigitValue(*line);
    if (size > 0x7FFFFFFF) return -1;
  }
  return size;
}

}  // namespace

void CHttpResponse::FreeDeleter::operator()(char* p) const { std::free(p); }

CHttpResponse::CHttpResponse() : m_maxSize(httplimits::kBodyCeiling) {}

CHttpResponse::~CHttpResponse() = default;

void CHttpResponse::clear() {
  CHttpHeader::clear();
  m_bodyLength = 0;
  if (m_body) m_body.get()[0] = '\0';
  m_complete = false;
  m_version.Empty();
  m_status = -1;
  m_wireBody = 0;
  m_failure = Failure::kNone;
}

bool CHttpResponse::fail(Failure why) {
  m_failure = why;
  return false;
}

bool CHttpResponse::getBody(const char*& data, int& length) const {
  if (!m_body || m_bodyLength == 0) return false;
  data = m_body.get();
  length = m_bodyLength;
  return true;
}

bool CHttpResponse::isChunked() const {
  CByteString v;
  return getHeader("Transfer-Encoding", v) && StrNICmp(v, "chunked", 8) == 0;
}

bool CHttpResponse::hasBody() const {
  if (m_status < 200 || m_status == 204 || m_status == 304) return false;  // RFC 9112 6.3 item 1
  return !(m_forConnect && m_status < 300);                                 // item 2
}

bool CHttpResponse::endsWithClose() const {
  long long length = 0;
  return hasBody() && !isChunked() && ContentLengthOf(*this, &length) == kNoLength;
}

bool CHttpResponse::isKeepAlive() const {
  // A body that ends with the connection leaves nothing to keep (RFC 9112 6.3 item 8).
  if (endsWithClose()) return false;
  CByteString v;
  if (getHeader("Proxy-Connection", v) || getHeader("Connection", v)) return StrNICmp(v, "keep-alive", 11) == 0;
  CByteString version = m_version;
  if (getHeader("via", v)) {
    CByteString first = v;
    int comma = first.Find(',');
    if (comma >= 0) first = first.Left(comma);
    int slash = first.Find('/');
    if (slash >= 0) first = first.Mid(slash + 1);
    first.TrimLeft();
    int space = first.Find(' ');
    if (space >= 0) first = first.Left(space);
    if (!first.IsEmpty() && strcmp(first, version) < 0) version = first;
  }
  return strcmp(version, "1.1") >= 0;
}

bool CHttpResponse::parseStatusLine(const char* line, CByteString& version, int& status) {
  if (line == nullptr || strlen(line) < 12 || StrNICmp(line, "HTTP", 4) != 0) return false;
  const char* slash = strchr(line, '/');
  if (slash == nullptr) return false;
  const char* space1 = strchr(slash + 1, ' ');
  if (space1 == nullptr) return false;
  const char* space2 = strchr(space1 + 1, ' ');
  if (space2 == nullptr) return false;
  CByteString v(slash + 1, static_cast<int>(space1 - slash - 1));
  CByteString s(space1 + 1, static_cast<int>(space2 - space1 - 1));
  // Three digits (RFC 9110 15): anything longer is not a status code.
  if (!AllIn(v, "0123456789.") || !AllIn(s, "0123456789") || s.GetLength() > 3) return false;
  version = v;
  status = static_cast<int>(std::strtol(s, nullptr, 10));
  return true;
}

bool CHttpResponse::enlargeBuffer(int extra) {
  if (extra < 0) return true;
  long long capacity = (static_cast<long long>(extra) + 1) / httplimits::kResponseBodyStep + 1;
  capacity = capacity * httplimits::kResponseBodyStep + m_capacity;
  if (m_maxSize >= 0) {
    if (m_capacity >= m_maxSize) return false;
    if (capacity > m_maxSize) capacity = m_maxSize;
  } else if (capacity > 0x7FFFFFFF) {
    return false;
  }
  char* grown = static_cast<char*>(std::realloc(m_body.get(), static_cast<size_t>(capacity)));
  if (grown == nullptr) return false;
  static_cast<void>(m_body.release());  // realloc has already freed or kept the old block
  m_body.reset(grown);
  m_capacity = static_cast<int>(capacity);
  m_body.get()[m_bodyLength] = '\0';
  DebugTrace(ORV_TRACE_INFO, "CHttpResponse::_enlargeBuffer", "realloc %d bytes at 0x%lX !\n", m_capacity,
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(grown)));
  return true;
}

bool CHttpResponse::readFromSocket(OrvSocket* socket) {
  if (socket == nullptr) return false;
  SocketByteSource source(socket, false);
  return readFrom(source, kSocketLabel);
}

namespace {

// Header fields whose values are credentials: a login ticket (Authentication-Info) or a
// session cookie. Their lines are traced with the value masked.
std::string TraceableHeaderLine(const char* line) {
  static const char* const kSecret[] = {"Authentication-Info:", "Set-Cookie:"};
  for (const char* name : kSecret) {
    if (strncasecmp(line, name, strlen(name)) == 0) return std::string(line, strlen(name)) + " ********";
  }
  return line;
}

}  // namespace

bool CHttpResponse::readFrom(HttpByteSource& source, const char* label) {
  clear();
  std::vector<char> line(httplimits::kLineCapacity + 1, '\0');
  const int cap = httplimits::kLineCapacity;
  int n = source.readLine(line.data(), cap);
  for (int blank = 0; n == 0 && blank < httplimits::kMaxHeaderLines; ++blank) n = source.readLine(line.data(), cap);
  if (n < 0) {
    DebugTrace(ORV_TRACE_INFO, kSocketLabel, "Fail to read from socket\n");
    return fail(Failure::kIoFailed);
  }
  if (n >= cap) {
    DebugTrace(ORV_TRACE_INFO, kSocketLabel, "Response line is too large(can't exceed %d bytes)!\n", cap);
    return fail(Failure::kBadStatusLine);
  }
  line[n] = '\0';
  DebugTrace(ORV_TRACE_INFO, label, "Responses:\n");
  DebugTrace(ORV_TRACE_INFO, label, "%s\n", line.data());
  if (!parseStatusLine(line.data(), m_version, m_status)) {
    m_status = -1;
    DebugTrace(ORV_TRACE_ERROR, label, "Parse response line Error!\n");
    return fail(Failure::kBadStatusLine);
  }
  for (int count = 0;; ++count) {
    n = source.readLine(line.data(), cap);
    if (n < 0) {
      DebugTrace(ORV_TRACE_INFO, kSocketLabel, "Fail to read from socket\n");
      return fail(Failure::kIoFailed);
    }
    if (n >= cap || count >= httplimits::kMaxHeaderLines) {
      DebugTrace(ORV_TRACE_ERROR, kSocketLabel, "Header line is too large(can't exceed %d bytes)!\n", cap);
      return fail(Failure::kHeaderTooLong);
    }
    line[n] = '\0';
    if (n == 0) break;
    DebugTrace(ORV_TRACE_INFO, label, "%s\n", TraceableHeaderLine(line.data()).c_str());
    if (!parseHeaders(line.data())) {
      DebugTrace(ORV_TRACE_ERROR, kSocketLabel, "Failed to parse header!\n");
      return fail(Failure::kBadHeader);
    }
  }
  DebugTrace(ORV_TRACE_INFO, label, "%s\n-----------------------\n", "");
  if (!readContent(source)) return m_failure == Failure::kNone ? fail(Failure::kIoFailed) : false;
  m_complete = true;
  return true;
}

bool CHttpResponse::countWire(long long n) {
  m_wireBody += n;
  return m_wireBody <= httplimits::kMaxWireBody;
}

bool CHttpResponse::readInto(HttpByteSource& source, int n) {
  int got = 0;
  while (got < n) {
    int r = source.readSome(m_body.get() + m_bodyLength + got, n - got);
    if (r <= 0) return false;
    got += r;
  }
  m_bodyLength += n;
  m_body.get()[m_bodyLength] = '\0';
  return countWire(n);
}

bool CHttpResponse::skip(HttpByteSource& source, long long n) {
  if (n < 1) return true;
  if (!countWire(n)) return false;  // more than any body we would wait for
  DebugTrace(ORV_TRACE_INFO, "CHttpResponse::_skip", "Ready to skip %lld bytes!\n", n);
  char scratch[httplimits::kSkipPiece];
  while (n > 0) {
    int piece = n < static_cast<long long>(sizeof scratch) ? static_cast<int>(n) : static_cast<int>(sizeof scratch);
    int r = source.readSome(scratch, piece);
    if (r <= 0) return false;
    n -= r;
  }
  return true;
}

bool CHttpResponse::readContent(HttpByteSource& source) {
  long long declared = 0;
  LengthField field = isChunked() ? kNoLength : ContentLengthOf(*this, &declared);  // chunked wins (6.3 item 3)
  if (field == kBadLength) {
    DebugTrace(ORV_TRACE_ERROR, kContentLabel, "Invalid or conflicting Content-Length!\n");
    return fail(Failure::kBadContentLength);
  }
  bool ok = true;
  if (!hasBody()) {
    // No content, whatever the fields say.
  } else if (isChunked()) {
    ok = readChunked(source);
  } else if (declared > httplimits::kMaxWireBody) {
    // More than any body we would wait for; refused before a byte of it is read (and
    // before length + 1 could overflow).
    DebugTrace(ORV_TRACE_ERROR, kContentLabel, "Content-Length %lld exceeds %lld bytes!\n", declared,
               httplimits::kMaxWireBody);
    return fail(Failure::kBadContentLength);
  } else if (field == kLength && declared > 0) {
    const int length = static_cast<int>(declared);
    enlargeBuffer(length + 1);
    int room = m_capacity > 0 ? m_capacity - 1 - m_bodyLength : 0;
    int n = length < room ? length : room;
    if (n > 0 && !readInto(source, n)) {
      DebugTrace(ORV_TRACE_ERROR, kContentLabel, "Fail to receive content!\n");
      return false;
    }
    if (!skip(source, static_cast<long long>(length) - n)) {
      DebugTrace(ORV_TRACE_ERROR, kContentLabel, "Fail to skip content!\n");
      return false;
    }
  } else if (field == kNoLength) {
    ok = readUntilClose(source);
  }
  if (ok && m_bodyLength > 0)
    DebugTrace(ORV_TRACE_INFO, kContentLabel, "Data received: %d bytes ---------\n%s\n----- RECV DATA END-----\n",
               m_bodyLength, m_bodySecret ? "(credentials withheld)" : m_body.get());
  return ok;
}

bool CHttpResponse::readUntilClose(HttpByteSource& source) {
  char piece[httplimits::kSkipPiece];
  for (;;) {
    int r = source.readSome(piece, static_cast<int>(sizeof piece));
    if (r == 0) return true;  // the close ends the body
    if (r < 0) return false;  // a time-out or a failure is no end: the body may be cut
    if (!countWire(r)) return false;
    int room = m_capacity > 0 ? m_capacity - 1 - m_bodyLength : 0;
    if (room < r) {
      enlargeBuffer(r);
      room = m_capacity > 0 ? m_capacity - 1 - m_bodyLength : 0;
    }
    int take = r < room ? r : room;
    if (take > 0) {
      std::memcpy(m_body.get() + m_bodyLength, piece, static_cast<size_t>(take));
      m_bodyLength += take;
      m_body.get()[m_bodyLength] = '\0';
    }
  }
}

bool CHttpResponse::readChunked(HttpByteSource& source) {
  std::vector<char> line(httplimits::kLineCapacity + 1, '\0');
  const int cap = httplimits::kLineCapacity;
  int n = source.readLine(line.data(), cap);
  for (;;) {
    if (n < 0) return false;                         // the connection ended
    if (n < 1 || n >= cap) return fail(Failure::kBadChunk);  // no size line, or one too long
    line[n] = '\0';
    long long size = ChunkSize(line.data());
    if (size < 0) return fail(Failure::kBadChunk);  // not a chunk size at all
    if (size == 0) break;
    enlargeBuffer(static_cast<int>(size));
    int room = m_capacity > 0 ? m_capacity - 1 - m_bodyLength : 0;
    int take = size < room ? static_cast<int>(size) : room;
    if (take > 0 && !readInto(source, take)) return false;
    if (!skip(source, size - take)) return false;
    const int end = source.readLine(line.data(), cap);
    if (end != 0) return end < 0 ? false : fail(Failure::kBadChunk);  // CRLF after the data
    n = source.readLine(line.data(), cap);
  }
  for (int count = 0;; ++count) {
    n = source.readLine(line.data(), cap);
    if (n < 0) return false;
    if (n >= cap || count >= httplimits::kMaxHeaderLines) return fail(Failure::kHeaderTooLong);
    if (n == 0) return true;
  }
}
