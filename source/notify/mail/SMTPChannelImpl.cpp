// CSMTPChannelImpl: e-mail channel settings and the header forms of its addresses.
#include "source/notify/mail/SMTPChannelImpl.hpp"

#include <cctype>
#include <cstring>

#include "source/notify/mail/SMTPCharset.hpp"
#include "source/notify/mail/SMTPMimeText.hpp"
#include "source/notify/mail/SMTPSender.hpp"
#include "source/util/text/ByteString.hpp"

namespace {

// Holds one mail channel's settings and brings its addresses into header form ahead of sending.
// SetAddresses takes each text to UTF-8 through Prepare and lets HeaderForm encode the display
// part, so SetCharsets has to run first: a later charset change does not touch addresses already
// stored. SendMail passes the whole channel to the pooled sender.
std::string Lower(const char* text) {
  std::string s = text;
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string TrimEnds(const std::string& s, const char* set) {
  size_t b = s.find_first_not_of(set);
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(set) - b + 1);
}

}  // namespace

CSMTPChannelImpl::CSMTPChannelImpl(CSMTPSender* sender) : CBaseChannel(sender) {}

// The cast holds for the sender set by the constructor, which accepts no other type.
CSMTPSender* CSMTPChannelImpl::Sender() const { return static_cast<CSMTPSender*>(m_sender); }

void CSMTPChannelImpl::SetCharsets(const char* textCharset, const char* mailCharset) {
  m_textCharset = Lower(textCharset != nullptr ? textCharset : "us-ascii");
  // A null mail charset follows the text charset, so "GBK" and null give "gbk" for both. Lower
  // case matters because Prepare and HeaderForm compare the names exactly.
  m_mailCharset = mailCharset != nullptr ? Lower(mailCharset) : m_textCharset;
}

void CSMTPChannelImpl::SetAuth(ORV_AuthMethod method, const char* user, const char* password) {
  m_method = method;
  m_user = user != nullptr ? user : "";
  m_password = password != nullptr ? password : "";
}

std::string CSMTPChannelImpl::Prepare(const std::string& text) const {
  if (IsSevenBitText(text.data(), static_cast<int>(text.size())) || m_textCharset == "us-ascii" ||
      m_textCharset == "utf-8")
    return text;
  std::string utf8;
  // Four bytes of room for each input byte cover the longest UTF-8 character. On failure utf8
  // holds the text unconverted.
  ConvertMailText(text, m_textCharset.c_str(), "UTF-8", 4 * text.size(), &utf8);
  return utf8;
}

std::string CSMTPChannelImpl::HeaderForm(const std::string& raw) const {
  std::string text = TrimEnds(raw, " \r\n\t");
  std::string display, address = text;
  size_t open = text.find('<');
  size_t close = open == std::string::npos ? std::string::npos : text.find('>', open);
  // "Bob <b@x>" splits into "Bob " and "b@x", keeping the space before the bracket. A plain "b@x"
  // has no display part and becomes "<b@x>".
  if (close != std::string::npos) {
    address = text.substr(open + 1, close - open - 1);
    display = text.substr(0, open);
  }
  if (display.size() > 1 && m_mailCharset != "us-ascii") {
    std::string converted;
    ConvertMailText(display, "UTF-8", m_mailCharset.c_str(), 4 * display.size(), &converted);
    display = EncodedWord(converted, m_mailCharset.c_str());
  }
  return display + "<" + address + ">";
}

void CSMTPChannelImpl::SetAddresses(const char* from, unsigned fromLength, const char* to, unsigned toLength) {
  // Both fields are emptied before the checks, so after a null argument IsReady is false and
  // SendMail returns 0 without reaching the sender.
  m_from.clear();
  m_recipients.clear();
  if (from == nullptr) {
    m_lastResult = ORV_MAIL_BAD_FROM;
    return;
  }
  if (to == nullptr) {
    m_lastResult = ORV_MAIL_BAD_TO;
    return;
  }
  // The lengths are used as given and must stay inside the buffers; EstabChannelSMTP sees to that
  // with UsedLength.
  m_from = HeaderForm(Prepare(std::string(from, fromLength)));
  CByteStringArray pieces;
  std::string recipients = Prepare(std::string(to, toLength));
  CByteString(recipients.c_str()).Split(',', " ", pieces);
  for (int i = 0; i < pieces.GetSize(); ++i) m_recipients.push_back(HeaderForm(pieces.GetAt(i).GetString()));
}

int CSMTPChannelImpl::SendMail(const char* subject, unsigned subjectLength, const char* message, unsigned messageLength,
                               const char* attachments) {
  // A channel without a sender or recipients fails as what is missing: never 0.
  if (!IsReady()) {
    if (m_lastResult == 0) m_lastResult = m_from.empty() ? ORV_MAIL_BAD_FROM : ORV_MAIL_BAD_TO;
    return m_lastResult;
  }
  const int rc = Sender()->Send(*this, subject, subjectLength, message, messageLength, attachments);
  if (rc != 0) m_lastResult = rc;
  return rc;
}
