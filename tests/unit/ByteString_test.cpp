// CByteString: sharing and copy-on-write (also across threads), the locked buffer,
// search and extraction tables, trims, Replace, Split, and Format with outputs far
// larger than any fixed guess.
#include "source/util/text/ByteString.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

// labels: concurrency

namespace {

// Copies by length and not up to the first zero, so strings with embedded zeros are compared in
// full.
std::string S(const CByteString& s) { return std::string(s.GetString(), static_cast<size_t>(s.GetLength())); }

TEST(ByteString, Construction) {
  EXPECT_EQ(S(CByteString()), "");
  EXPECT_EQ(S(CByteString(static_cast<const char*>(nullptr))), "");
  EXPECT_EQ(S(CByteString("")), "");
  EXPECT_EQ(S(CByteString("abc")), "abc");
  EXPECT_EQ(S(CByteString("a\0bc", 4)), std::string("a\0bc", 4));
  // A negative length means an empty string here; it does not ask for the text to be measured. The
  // same holds for a negative repeat count.
  EXPECT_EQ(S(CByteString("abc", -1)), "");
  EXPECT_EQ(S(CByteString('x', 3)), "xxx");
  EXPECT_EQ(S(CByteString('x', -3)), "");
  // Every empty string shares the one static block.
  EXPECT_TRUE(CByteString().SharesBlockWith(CByteString("")));
  CByteString emptied("abc");
  // Empty gives up the string's own block and goes back to the static one, so an emptied string
  // cannot be told from a new one.
  emptied.Empty();
  EXPECT_TRUE(emptied.SharesBlockWith(CByteString()));
  EXPECT_EQ(emptied.GetString()[0], 0);
}

TEST(ByteString, CopiesShareUntilOneIsModified) {
  CByteString a("hello");
  CByteString b(a);
  CByteString c;
  c = a;
  EXPECT_TRUE(a.SharesBlockWith(b));
  EXPECT_TRUE(a.SharesBlockWith(c));
  const CByteString& same = a;
  a = same;  // self-assignment changes nothing
  EXPECT_EQ(S(a), "hello");
  EXPECT_TRUE(a.SharesBlockWith(b));
  // The first change gives b a block of its own, while a and c go on sharing the old one. Each
  // modifying method has to detach in this way before it writes, or the change would show up in
  // the other holders.
  b.SetAt(0, 'j');
  EXPECT_FALSE(a.SharesBlockWith(b));
  EXPECT_TRUE(a.SharesBlockWith(c));
  EXPECT_EQ(S(a), "hello");
  EXPECT_EQ(S(b), "jello");
  c += " world";
  EXPECT_EQ(S(a), "hello");
  EXPECT_EQ(S(c), "hello world");
  c.MakeUpper();
  EXPECT_EQ(S(a), "hello");
  // By now b and c have left the block and a is its last holder, so trimming it must not touch
  // either of them.
  a.TrimRight('o');
  EXPECT_EQ(S(a), "hell");
  EXPECT_EQ(S(b), "jello");
}

TEST(ByteString, AssignmentFromOwnCharactersAndAppendOfItself) {
  CByteString a("abcdef");
  // The source lies inside the string's own block, so the characters must be copied before that
  // block is released or overwritten. The two appends below carry the same risk when the block has
  // to grow: the second adds the last four of eight characters, which gives twelve.
  a = a.GetString() + 2;
  EXPECT_EQ(S(a), "cdef");
  a += a;
  EXPECT_EQ(S(a), "cdefcdef");
  a += a.GetString() + 4;
  EXPECT_EQ(S(a), "cdefcdefcdef");
  CByteString grow;
  std::string expected;
  for (int i = 0; i < 5000; ++i) {
    grow += static_cast<char>('a' + i % 26);
    expected += static_cast<char>('a' + i % 26);
  }
  EXPECT_EQ(S(grow), expected);
}

TEST(ByteString, Concatenation) {
  CByteString a("ab");
  EXPECT_EQ(S(a + CByteString("cd")), "abcd");
  EXPECT_EQ(S(a + "cd"), "abcd");
  EXPECT_EQ(S("cd" + a), "cdab");
  EXPECT_EQ(S(a + 'c'), "abc");
  EXPECT_EQ(S(CByteString() + CByteString()), "");
  EXPECT_EQ(S(a + static_cast<const char*>(nullptr)), "ab");
  EXPECT_TRUE(a == "ab");
  EXPECT_TRUE(a != "abc");
}

TEST(ByteString, LockedBufferIsCopiedNotShared) {
  CByteString a("locked");
  // Writes through this pointer bypass copy-on-write, since the string cannot notice them. While
  // the buffer is locked a copy therefore gets its own block, or the 'L' written below would
  // appear in b too. After UnlockBuffer copies share again.
  char* buffer = a.LockBuffer();
  ASSERT_NE(buffer, nullptr);
  CByteString b(a);
  EXPECT_FALSE(b.SharesBlockWith(a));
  EXPECT_EQ(S(b), "locked");
  buffer[0] = 'L';
  EXPECT_EQ(S(a), "Locked");
  EXPECT_EQ(S(b), "locked");
  a.UnlockBuffer();
  CByteString c(a);
  EXPECT_TRUE(c.SharesBlockWith(a));
}

TEST(ByteString, GetBufferAndReleaseBuffer) {
  CByteString a("abc");
  CByteString shared(a);
  // Detaches from the copy and makes room for ten characters and a terminator, so the strcpy below
  // just fits. ReleaseBuffer without a length then measures up to the first zero, while
  // ReleaseBuffer(4) cuts at four. Until one of them is called, the stored length need not match
  // what was written.
  char* buffer = a.GetBuffer(10);
  ASSERT_NE(buffer, nullptr);
  EXPECT_FALSE(a.SharesBlockWith(shared));
  strcpy(buffer, "0123456789");
  a.ReleaseBuffer();
  EXPECT_EQ(S(a), "0123456789");
  a.GetBuffer(0);
  a.ReleaseBuffer(4);
  EXPECT_EQ(S(a), "0123");
  EXPECT_EQ(S(shared), "abc");
  CByteString empty;
  char* small = empty.GetBuffer(0);  // a real block, never the shared empty one
  ASSERT_NE(small, nullptr);
  // This write would damage every empty string if GetBuffer had returned the shared static block.
  small[0] = 0;
  empty.ReleaseBuffer();
  EXPECT_EQ(S(empty), "");
  CByteString set;
  // The length is already set to 3 by this call, so no ReleaseBuffer is needed before the string
  // is read.
  char* p = set.GetBufferSetLength(3);
  p[0] = 'x';
  p[1] = 'y';
  p[2] = 'z';
  EXPECT_EQ(S(set), "xyz");
}

TEST(ByteString, Search) {
  // A start below zero counts as zero, and one at or past the end finds nothing. From index 2,
  // "bca" is not found because the 'b' at 4 is followed by "c" alone.
  const CByteString s("abcabc");
  struct {
    int got, want;
  } cases[] = {
      {s.Find('b'), 1},          {s.Find('b', 2), 4}, {s.Find('b', 5), -1}, {s.Find('b', 6), -1},
      {s.Find('b', 100), -1},    {s.Find('z'), -1},   {s.Find('b', -3), 1}, {s.ReverseFind('a'), 3},
      {s.ReverseFind('z'), -1},  {s.Find("bc"), 1},   {s.Find("bc", 2), 4}, {s.Find("bca", 2), -1},
      {s.Find("abcabcd"), -1},   {s.Find(nullptr), -1}, {s.ReverseFind("bc"), 4}, {s.ReverseFind("abcabc"), 0},
      {s.ReverseFind("x"), -1},  {CByteString().Find('a'), -1}, {CByteString().ReverseFind("a"), -1},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

TEST(ByteString, ExtractionIsClamped) {
  const CByteString s("abcdef");
  // A negative start is moved to zero without shortening the count, so Mid(-2, 3) gives three
  // characters and not one. Negative counts give an empty string, and counts too large stop at the
  // end. SpanIncluding takes the leading characters found in the set, SpanExcluding those before
  // the first one that is in it.
  const std::pair<CByteString, const char*> cases[] = {
      {s.Mid(2, 2), "cd"},   {s.Mid(4, 100), "ef"}, {s.Mid(6, 1), ""},   {s.Mid(-2, 3), "abc"},
      {s.Mid(2, -1), ""},    {s.Mid(3), "def"},     {s.Left(2), "ab"},   {s.Left(99), "abcdef"},
      {s.Left(-1), ""},      {s.Right(2), "ef"},    {s.Right(99), "abcdef"}, {s.Right(0), ""},
      {s.SpanIncluding("cba"), "abc"}, {s.SpanExcluding("dx"), "abc"}, {s.SpanIncluding("x"), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(S(c.first), c.second);
}

TEST(ByteString, CaseAndTrims) {
  // The byte 0xC4 is a letter in Latin-1 and has a lower case there, but it must pass through both
  // conversions unchanged: ASCII letters alone are converted.
  CByteString s("Mixed \xC4 Case 1");
  s.MakeUpper();
  EXPECT_EQ(S(s), "MIXED \xC4 CASE 1");
  s.MakeLower();
  EXPECT_EQ(S(s), "mixed \xC4 case 1");
  CByteString t(" \t\r\n x y \f\v\n");
  t.TrimRight();
  EXPECT_EQ(S(t), " \t\r\n x y");
  t.TrimLeft();
  EXPECT_EQ(S(t), "x y");
  CByteString u("--==a-=b==--");
  u.TrimLeft('-');
  EXPECT_EQ(S(u), "==a-=b==--");
  // The argument is a set of characters and not a suffix: '-' and '=' are removed in whatever
  // order they come until another character is met. Those between 'a' and 'b' stay.
  u.TrimRight("-=");
  EXPECT_EQ(S(u), "==a-=b");
  u.TrimLeft("=");
  EXPECT_EQ(S(u), "a-=b");
  CByteString all("    ");
  all.Trim();
  EXPECT_TRUE(all.IsEmpty());
}

TEST(ByteString, Replace) {
  struct {
    const char* text;
    const char* from;
    const char* to;
    const char* result;
    int count;
  } cases[] = {
      {"a.b.c", ".", "::", "a::b::c", 2}, {"aaaa", "aa", "b", "bb", 2},   {"aaa", "aa", "a", "aa", 1},
      {"abc", "x", "y", "abc", 0},        {"abc", "", "y", "abc", 0},     {"abc", "b", "", "ac", 1},
      {"abc", "b", nullptr, "ac", 1},     {"\r\n.\r\n", "\r\n.", "\r\n..", "\r\n..\r\n", 1},
  };
  for (const auto& c : cases) {
    CByteString s(c.text);
    // Shares the block of s, so the last check of the loop fails if Replace writes in place
    // without detaching.
    CByteString before(s);
    EXPECT_EQ(s.Replace(c.from, c.to), c.count) << c.text;
    EXPECT_EQ(S(s), c.result) << c.text;
    EXPECT_EQ(S(before), c.text);
  }
  CByteString chars("a,b,c");
  EXPECT_EQ(chars.Replace(',', ';'), 2);
  EXPECT_EQ(S(chars), "a;b;c");
}

TEST(ByteString, Split) {
  struct {
    const char* text;
    const char* trim;
    std::vector<std::string> pieces;
  } cases[] = {
      {",a,b", nullptr, {}},
      {"a,,b,", nullptr, {"a", "", "b"}},
      {"a", nullptr, {"a"}},
      {"", nullptr, {}},
      {"a,b,,,", nullptr, {"a", "b"}},
      {" a ; <b> ;c", " <>", {"a ; <b> ;c"}},
  };
  for (const auto& c : cases) {
    CByteStringArray pieces;
    // Split replaces what the array held, so this entry must be gone afterwards. The pieces also
    // have to outlive the temporary string they were cut from.
    pieces.Add("stale");
    int n = CByteString(c.text).Split(',', c.trim, pieces);
    ASSERT_EQ(n, static_cast<int>(c.pieces.size())) << c.text;
    for (int i = 0; i < n; ++i) EXPECT_EQ(S(pieces[i]), c.pieces[static_cast<size_t>(i)]);
  }
  CByteStringArray pieces;
  EXPECT_EQ(CByteString(" a ; <b> ;c").Split(';', " <>", pieces), 3);
  EXPECT_EQ(S(pieces[0]), "a");
  EXPECT_EQ(S(pieces[1]), "b");
  EXPECT_EQ(S(pieces[2]), "c");
}

TEST(ByteString, ArrayGrowsInSteps) {
  CByteStringArray array;
  CByteString shared("same");
  // Odd indexes hold the shared string, even ones as many 'x' as their index. Once the first is
  // removed everything moves down by one, so copy[197] is the former element 198 with its 198
  // characters.
  for (int i = 0; i < 200; ++i) ASSERT_EQ(array.Add(i % 2 ? shared : CByteString('x', i)), i);
  EXPECT_EQ(array.GetSize(), 200);
  EXPECT_TRUE(array[1].SharesBlockWith(shared));
  EXPECT_EQ(array[100].GetLength(), 100);
  EXPECT_TRUE(array.GetAt(200).IsEmpty());
  EXPECT_TRUE(array.GetAt(-1).IsEmpty());
  array.RemoveAt(0);
  EXPECT_EQ(S(array[0]), "same");
  CByteStringArray copy(array);
  array.RemoveAll();
  EXPECT_EQ(array.GetSize(), 0);
  EXPECT_EQ(copy.GetSize(), 199);
  EXPECT_EQ(S(copy[197]), std::string(198, 'x'));
}

TEST(ByteString, WritingOutsideTheArrayChangesNothing) {
  CByteStringArray array;
  array.Add("kept");
  // An index outside the array yields a spare string that belongs to no element, so the write is
  // lost and the array does not grow. The spare has to be emptied before it is handed out again.
  array.ElementAt(5) = "lost";
  array[-1] += "lost too";
  EXPECT_EQ(array.GetSize(), 1);
  EXPECT_EQ(S(array[0]), "kept");
  EXPECT_TRUE(array.ElementAt(7).IsEmpty());  // nothing left over from the earlier writes
}

TEST(ByteString, FormatPrintsI64AndNeverOverruns) {
  CByteString s;
  const char* windowsSizes = "%I64d|%I64u|%I64X";  // not a literal: the compiler reads "I" as a flag
  s.Format(windowsSizes, static_cast<long long>(INT64_MIN), static_cast<unsigned long long>(UINT64_MAX),
           static_cast<unsigned long long>(0x123456789ABCDEFull));
  EXPECT_EQ(S(s), "-9223372036854775808|18446744073709551615|123456789ABCDEF");
  // Volatile keeps the compiler from seeing that the pointer is null, so the call is made as
  // written and has to print "(null)".
  const char* volatile missing = nullptr;
  s.Format("%d %5s|%-4c|%%|%.2f|%s", 42, "ab", 'z', 2.5, missing);
  EXPECT_EQ(S(s), "42    ab|z   |%|2.50|(null)");
  // Outputs far beyond any fixed estimate.
  const std::string big(100000, 'q');
  s.Format("<%s>", big.c_str());
  EXPECT_EQ(S(s), "<" + big + ">");
  s.Format("%*d", 5000, 7);
  EXPECT_EQ(s.GetLength(), 5000);
  EXPECT_EQ(s[4999], '7');
  s.Format("%.300f", 1e300);
  // 1e300 has 301 digits before the point; the point itself and the 300 decimals follow, 602
  // characters in all.
  EXPECT_EQ(s.GetLength(), 301 + 1 + 300);
  s.Format("%.*s", 3, "abcdef");
  EXPECT_EQ(S(s), "abc");
  // Formatting a string's own characters into it, and a copy that shares its block.
  CByteString copy(s);
  s.Format("%s-%s", s.GetString(), s.GetString());
  EXPECT_EQ(S(s), "abc-abc");
  EXPECT_EQ(S(copy), "abc");
  // Here s is the sole holder of its block, so the result must be finished before that block is
  // released: the second argument still points into it.
  s.Format("%s%s", big.c_str(), s.GetString());
  EXPECT_EQ(S(s), big + "abc-abc");
}

TEST(ByteString, FormatNeutralisesWritingAndUnknownConversions) {
  CByteString s;
  int target = 12345;
  const char* format = "a%nb%1$dc%y";  // a variable so the compiler cannot check it
  // The %n is dropped and stores nothing through the pointer, while the positional %1$d and the
  // unknown %y come out as plain text. None of them may consume or write the argument.
  s.Format(format, &target);
  EXPECT_EQ(target, 12345);
  EXPECT_EQ(S(s), "ab%1$dc%y");
  s.Format("%s", "");
  EXPECT_TRUE(s.IsEmpty());
  s.AppendFormat("%d-%d", 1, 2);
  s.AppendFormat("/%s", "x");
  EXPECT_EQ(S(s), "1-2/x");
}

// Copies of one string made, modified and released on several threads at once: each
// thread must see only its own changes, and the shared block stays intact.
TEST(ByteString, CopyOnWriteAcrossThreads) {
  const CByteString original(std::string(64, 'o').c_str());
  std::atomic<bool> go{false};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // t is captured by value because the loop goes on changing it; the rest is shared by
    // reference. The threads wait for the flag so that they start together and their copies of the
    // one original overlap.
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < 2000; ++i) {
        CByteString copy(original);
        CByteString second;
        second = copy;
        // Alternates a change in place with one that lengthens the string, so both ways of
        // detaching run against the shared block. The index stays below 8 and the digits differ
        // from 'o', so second can never equal the original.
        if (i % 2 == 0) second.SetAt(t, static_cast<char>('0' + t));
        else second += static_cast<char>('0' + t);
        if (copy != original || second == original) failures.fetch_add(1);
        CByteStringArray array;
        array.Add(copy);
        array.Add(second);
      }
    });
  }
  go.store(true);
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(S(original), std::string(64, 'o'));
}

}  // namespace

namespace {

// Wipe empties the string; a block another string shares is left whole for it.
TEST(ByteString, WipeLeavesASharedBlockToItsOtherHolder) {
  CByteString secret("Basic c2VjcmV0");
  CByteString copy = secret;
  copy.Wipe();
  EXPECT_TRUE(copy.IsEmpty());
  EXPECT_STREQ(secret, "Basic c2VjcmV0");
  secret.Wipe();
  EXPECT_TRUE(secret.IsEmpty());
  secret = "reused";
  EXPECT_STREQ(secret, "reused");
}

}  // namespace
