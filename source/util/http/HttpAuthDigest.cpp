// OrvDigestAuthenticator:
//   HA1 = MD5(user ":" realm ":" password), HA2 = MD5(method ":" uri)
//   response = MD5(HA1 ":" nonce ":" HA2)                                (RFC 2069)
//   response = MD5(HA1 ":" nonce ":" nc ":" cnonce ":" "auth" ":" HA2)  (RFC 2617, qop=auth)
#include "source/util/http/HttpAuthDigest.hpp"

#include <openssl/rand.h>

#include <cstring>

#include "source/util/crypto/Digest.hpp"
#include "source/util/http/HttpAuthBasic.hpp"
#include "source/util/http/HttpRequest.hpp"
#include "source/util/http/HttpResponse.hpp"

namespace {

// Builds the Digest answer to a server challenge. authenticate hands MakeDigest to
// AnswerSingleLeg, which calls back into makeCredentials with the challenge, method and uri. There
// parseChallenge extracts the quoted parameters, Md5Hex computes the chained hashes, and the same
// values that were hashed are written out as the credential fields. A return of 0 at any point
// means no answer is sent.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

CByteString Md5Hex(const CByteString& text) {
  unsigned char digest[16];
  char hex[33];
  MD5Digest(text.GetString(), static_cast<size_t>(text.GetLength()), digest);
  DigestToHex(digest, hex);
  return CByteString(hex);
}

// "auth" as one of the comma-separated qop options.
bool OffersAuth(const CByteString& qop) {
  // Options are compared whole, so a list holding only "auth-int" does not count as offering
  // "auth".
  CByteStringArray options;
  qop.Split(',', " \t", options);
  for (int i = 0; i < options.GetSize(); ++i)
    if (options[i] == "auth") return true;
  return false;
}

int MakeDigest(OrvAuthenticator& scheme, const char* challenge, const char* user, const char* password,
               const char* method, const char* uri, CByteString& out) {
  return static_cast<OrvDigestAuthenticator&>(scheme).makeCredentials(challenge, user, password, method, uri, out, 0);
}

}  // namespace

bool OrvDigestAuthenticator::parseChallenge(const char* challenge, DigestChallenge& out) {
  // Parsing starts 6 characters in, past the word "Digest", so a shorter string would be read
  // beyond its end.
  if (challenge == nullptr || strlen(challenge) < 6) return false;
  struct Known {
    const char* name;
    CByteString* value;
    bool* seen;
  };
  // realm and nonce are mandatory and checked at the end; the flags for opaque and qop go back to
  // the caller, as both are optional.
  bool realmSeen = false, nonceSeen = false;
  const Known known[] = {{"realm", &out.realm, &realmSeen},
                         {"opaque", &out.opaque, &out.hasOpaque},
                         {"nonce", &out.nonce, &nonceSeen},
                         {"qop", &out.qop, &out.hasQop}};
  const char* p = challenge + 6;
  while (*p != '\0') {
    while (IsSpace(*p)) ++p;
    if (*p == '\0') break;
    const Known* match = nullptr;
    for (const Known& k : known)
      if (strncmp(p, k.name, strlen(k.name)) == 0) {
        match = &k;
        break;
      }
    // A known parameter must be name, equals sign and quoted string, with blanks allowed around
    // the sign. Anything else rejects the whole challenge.
    if (match != nullptr) {
      p += strlen(match->name);
      while (IsSpace(*p)) ++p;
      if (*p != '=') return false;
      ++p;
      while (IsSpace(*p)) ++p;
      if (*p != '"') return false;
      const char* end = strchr(p + 1, '"');
      if (end == nullptr) return false;
      *match->value = CByteString(p + 1, static_cast<int>(end - p - 1));
      *match->seen = true;
      p = end + 1;
    } else {
      // An unknown parameter is skipped, not rejected. If it has no equals sign or closing quote,
      // parsing stops and the result depends on the realm and nonce seen so far.
      const char* eq = strchr(p, '=');
      if (eq == nullptr) break;
      p = eq + 1;
      while (IsSpace(*p)) ++p;
      if (*p == '"') {
        const char* end = strchr(p + 1, '"');
        if (end == nullptr) break;
        // Stepping past the closing quote keeps commas inside the value, as in domain="/a,/b",
        // from being taken for the separator.
        p = end + 1;
      }
    }
    const char* comma = strchr(p, ',');
    if (comma == nullptr) break;
    p = comma + 1;
  }
  return realmSeen && nonceSeen;
}

int OrvDigestAuthenticator::makeCredentials(const char* challenge, const char* user, const char* password,
                                            const char* method, const char* uri, CByteString& credentials, int) {
  DigestChallenge c;
  if (!parseChallenge(challenge, c)) return 0;
  if (user == nullptr || password == nullptr || method == nullptr || uri == nullptr) return 0;
  CByteString a1, a2;
  a1.Format("%s:%s:%s", user, c.realm.GetString(), password);
  a2.Format("%s:%s", method, uri);
  CByteString ha1 = Md5Hex(a1);
  CByteString ha2 = Md5Hex(a2);
  // a1 holds the password in clear and is wiped once ha1 has been computed.
  memset(a1.GetBuffer(), 0, static_cast<size_t>(a1.GetLength()));
  CByteString response;
  // A challenge without qop, or whose qop lacks "auth", gets the shorter RFC 2069 form.
  bool qopAuth = c.hasQop && OffersAuth(c.qop);
  CByteString cnonce = m_fixedCnonce;
  if (qopAuth) {
    // Without a fixed value, 8 fresh random bytes become 16 hex digits. If the generator fails, no
    // credentials are made, rather than sending a predictable cnonce.
    if (cnonce.IsEmpty()) {
      unsigned char random[8];
      if (RAND_bytes(random, sizeof random) != 1) return 0;
      for (unsigned char b : random) cnonce.AppendFormat("%02x", b);
    }
    CByteString kd;
    // The server repeats this hash from the fields it receives, so the count, cnonce and "auth"
    // here must equal those appended to the credentials below.
    kd.Format("%s:%s:00000001:%s:auth:%s", ha1.GetString(), c.nonce.GetString(), cnonce.GetString(),
              ha2.GetString());
    response = Md5Hex(kd);
  } else {
    CByteString kd;
    kd.Format("%s:%s:%s", ha1.GetString(), c.nonce.GetString(), ha2.GetString());
    response = Md5Hex(kd);
  }
  credentials.Format("username=\"%s\", realm=\"%s\", nonce=\"%s\", uri=\"%s\", response=\"%s\"", user,
                     c.realm.GetString(), c.nonce.GetString(), uri, response.GetString());
  if (qopAuth) credentials.AppendFormat(", qop=auth, nc=00000001, cnonce=\"%s\"", cnonce.GetString());
  // Tests the flag, not the text, so an opaque sent as an empty string is still returned.
  if (c.hasOpaque) credentials.AppendFormat(", opaque=\"%s\"", c.opaque.GetString());
  return credentials.GetLength();
}

int OrvDigestAuthenticator::authenticate(CHttpRequest& request, const CHttpResponse& response, const char* user,
                                         const char* password) {
  // true selects getRequestURI over the bare path; that uri is both hashed and sent.
  return AnswerSingleLeg(*this, request, response, user, password, true, MakeDigest);
}
