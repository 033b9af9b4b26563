// String buffers, in-place conversions, and bounded copies and joins of both
// string forms.
#include "harness/util/Strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "toolbox/core/Memory.h"
#include "toolbox/core/FaultInjection.h"

namespace {

// Fills the bytes that a call must leave alone. None of the test strings contains it, so a stray
// write shows as a changed byte.
constexpr char kSentinel = '#';

// A length-prefixed string in a 256-byte buffer.
std::vector<unsigned char> PString(const std::string& text) {
  // One length byte and up to 255 characters. A longer text would neither fit the buffer nor have
  // its length fit the byte.
  std::vector<unsigned char> buffer(256, uint8_t(kSentinel));
  buffer[0] = uint8_t(text.size());
  std::memcpy(buffer.data() + 1, text.data(), text.size());
  return buffer;
}

// Goes by the length byte, so it needs no terminator and does not stop at a zero among the
// characters.
std::string PText(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// A zero-terminated string in a buffer of the given size, the rest sentinels.
std::vector<char> CBuffer(const std::string& text, size_t size) {
  // The size must be at least the text's length plus one, since the terminator is copied too.
  std::vector<char> buffer(size, kSentinel);
  std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
  return buffer;
}

// Takes the first index that should be untouched; if that is the buffer's size there is nothing to
// check and the result is true.
bool SentinelsFrom(const std::vector<char>& buffer, size_t from) {
  for (size_t i = from; i < buffer.size(); ++i)
    if (buffer[i] != kSentinel) return false;
  return true;
}

class StringBuffersTest : public ::testing::Test {
 protected:
  void SetUp() override { liveAtStart_ = TBLiveBlockCount(); }
  void TearDown() override {
    // The fault is cleared here so that it cannot reach the next test. The count of live blocks
    // must then be back at its value from SetUp, which makes each test of this fixture a leak
    // check too.
    TBFailAllocationAfter(0);
    EXPECT_EQ(TBLiveBlockCount(), liveAtStart_) << "a string buffer was left behind";
  }

 private:
  long liveAtStart_ = 0;
};

TEST_F(StringBuffersTest, AllocatesAZeroFilledBlockOfTheSizeAsked) {
  char* buffer = AllocateCString(kCStringBufferSize);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(GetPtrSize(buffer), kCStringBufferSize);
  // Both strings are built with an explicit length, so every byte of the block is compared and not
  // just those before the first zero.
  EXPECT_EQ(std::string(buffer, kCStringBufferSize), std::string(kCStringBufferSize, '\0'));
  DisposeCString(buffer);
}

TEST_F(StringBuffersTest, AllocationThatMemoryRefusesGivesNull) {
  TBFailAllocationAfter(1);
  EXPECT_EQ(AllocateCString(kCStringBufferSize), nullptr);
  // A negative size gives null as well, the same answer as an allocation that fails.
  EXPECT_EQ(AllocateCString(-1), nullptr);
}

TEST_F(StringBuffersTest, DisposeReleasesTheBlockAndIgnoresNull) {
  long before = TBLiveBlockCount();
  char* buffer = AllocateCString(kCStringBufferSize);
  ASSERT_EQ(TBLiveBlockCount(), before + 1);
  std::strcpy(buffer, "Macintosh HD:out.txt");
  DisposeCString(buffer);
  EXPECT_EQ(TBLiveBlockCount(), before);
  DisposeCString(nullptr);
  EXPECT_EQ(TBLiveBlockCount(), before);
}

TEST(ScrubCString, MarksABlockAsDeletedOrClearsItsFirstByte) {
  struct Case {
    Size blockSize;
    std::string expected;  // the first bytes after the scrub; the rest untouched
  };
  // The marker is 9 characters and its zero, so it needs a block of 10. At 9 bytes only the first
  // becomes zero and the rest stays, and at 0 bytes nothing is written. The expected strings carry
  // their lengths because they contain zeros.
  const Case cases[] = {
      {514, std::string("<deleted>\0", 10)},
      {10, std::string("<deleted>\0", 10)},
      {9, std::string("\0BCDEFGHI", 9)},
      {5, std::string("\0BCDE", 5)},
      {1, std::string("\0", 1)},
      {0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blockSize);
    // One byte more than the block, so that a write past its end is seen and the vector has
    // storage even for size 0.
    std::vector<char> block(size_t(c.blockSize) + 1);
    for (size_t i = 0; i < block.size(); ++i) block[i] = char('A' + i % 26);
    std::vector<char> original = block;
    _ScrubCString(block.data(), c.blockSize);
    EXPECT_EQ(std::string(block.data(), c.expected.size()), c.expected);
    // Compares everything after the expected bytes with the original letters, the extra byte
    // included.
    EXPECT_TRUE(std::equal(block.begin() + long(c.expected.size()), block.end(),
                           original.begin() + long(c.expected.size())));
  }
}

TEST(ConvertPStringToCString, MovesTheCharactersDownAndEndsThemWithAZero) {
  // The 255-character case fills the buffer completely: the characters move from places 1 to 255
  // down to 0 to 254, and the zero takes place 255.
  for (const std::string& text : {std::string(), std::string("FALSE"), std::string(255, 'x')}) {
    SCOPED_TRACE(text.size());
    std::vector<unsigned char> buffer = PString(text);
    ConvertPStringToCString(buffer.data());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data())), text);
  }
  // Null must be accepted; the check is simply that the call returns.
  ConvertPStringToCString(nullptr);
}

TEST(ConvertCStringToPString, PrefixesTheLengthAndKeepsAtMost255Characters) {
  std::string longText;
  for (int i = 0; i < 300; ++i) longText += char('a' + i % 26);
  const std::string cases[] = {"", "Tcnt", std::string(255, 'y'), longText};
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.size());
    // Room for the longest case, 300 characters and the zero. The length byte takes over the room
    // of the terminator, so "Tcnt" needs 5 bytes before and after the conversion.
    std::vector<char> buffer = CBuffer(text, 301);
    ConvertCStringToPString(buffer.data());
    EXPECT_EQ(PText(reinterpret_cast<unsigned char*>(buffer.data())), text.substr(0, 255));
  }
  ConvertCStringToPString(nullptr);
}

TEST(DuplicateCString, CopiesWithinTheSizeAndCutsALongerSource) {
  std::string sixHundred;
  for (int i = 0; i < 600; ++i) sixHundred += char('A' + i % 26);
  struct Case {
    const char* name;
    std::string source;
    int32_t size;
    std::string expected;
  };
  // The size includes the terminator, so 514 keeps at most 513 characters: a source of 513 is
  // copied whole, one of 514 loses its last, and size 1 leaves room for the zero alone.
  const Case cases[] = {
      {"short", "out.txt", 514, "out.txt"},
      {"one less than size", std::string(513, 'z'), 514, std::string(513, 'z')},
      {"exactly size", std::string(514, 'z'), 514, std::string(513, 'z')},
      {"600 characters", sixHundred, 514, sixHundred.substr(0, 513)},
      {"size one", "abc", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char> destination(size_t(c.size) + 16, kSentinel);
    DuplicateCString(c.source.c_str(), destination.data(), c.size);
    EXPECT_EQ(std::string(destination.data()), c.expected);
    // Only the 16 bytes past the size are checked. What happens between the end of a short copy
    // and the size is left open.
    EXPECT_TRUE(SentinelsFrom(destination, size_t(c.size))) << "wrote past the size";
  }
}

TEST(DuplicateCString, NullSourceEmptiesAndNullDestinationIsLeftAlone) {
  std::vector<char> destination = CBuffer("old", 16);
  DuplicateCString(nullptr, destination.data(), 16);
  EXPECT_EQ(destination[0], '\0');
  // "old" and its zero take the first 4 bytes, so the sentinels begin at 4.
  EXPECT_TRUE(SentinelsFrom(destination, 4));
  DuplicateCString("new", nullptr, 16);
}

TEST(DuplicateCString, ReadsNoMoreThanSizeBytesOfAnUnterminatedSource) {
  // Exactly size bytes and no zero: a read past them would trip the sanitizer.
  std::vector<char> source(514, 'q');
  std::vector<char> destination(514, kSentinel);
  DuplicateCString(source.data(), destination.data(), 514);
  EXPECT_EQ(std::string(destination.data()), std::string(513, 'q'));
}

TEST(DuplicatePString, CopiesTheLengthByteAndThatManyCharacters) {
  for (const std::string& text : {std::string(), std::string("TRUE"), std::string(255, 'p')}) {
    SCOPED_TRACE(text.size());
    std::vector<unsigned char> source = PString(text);
    // One byte more than the largest length-prefixed string, so that the byte after the
    // characters, index 256 for a text of 255, exists and can be checked.
    std::vector<unsigned char> destination(257, uint8_t(kSentinel));
    DuplicatePString(source.data(), destination.data());
    EXPECT_EQ(PText(destination.data()), text);
    EXPECT_EQ(destination[text.size() + 1], uint8_t(kSentinel)) << "copied past the characters";
  }
}

TEST(ConcatPStrings, JoinsAndCutsTheSecondStringTo255Characters) {
  struct Case {
    const char* name;
    std::string first;
    std::string second;
    std::string expected;
  };
  // The length is a single byte, so the first string keeps its characters and the second gets what
  // is left of 255: after 200 there is room for 55, after 255 for none.
  const Case cases[] = {
      {"short", "Level", " 1", "Level 1"},
      {"200 and 100", std::string(200, 'a'), std::string(100, 'b'), std::string(200, 'a') + std::string(55, 'b')},
      {"first full", std::string(255, 'a'), "b", std::string(255, 'a')},
      {"both empty", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> first = PString(c.first);
    std::vector<unsigned char> second = PString(c.second);
    std::vector<unsigned char> result(256, uint8_t(kSentinel));
    ConcatPStrings(first.data(), second.data(), result.data());
    EXPECT_EQ(PText(result.data()), c.expected);
  }
}

TEST(ConcatPStrings, TreatsNullAsEmptyAndMayAppendInPlace) {
  std::vector<unsigned char> text = PString("abc");
  std::vector<unsigned char> result(256);
  ConcatPStrings(nullptr, text.data(), result.data());
  EXPECT_EQ(PText(result.data()), "abc");
  ConcatPStrings(text.data(), nullptr, result.data());
  EXPECT_EQ(PText(result.data()), "abc");

  std::vector<unsigned char> first = PString("Macintosh HD:");
  std::vector<unsigned char> second = PString("Results");
  // The result may share the first string's buffer: its characters are already in place and only
  // the second string has to be added behind them.
  ConcatPStrings(first.data(), second.data(), first.data());
  EXPECT_EQ(PText(first.data()), "Macintosh HD:Results");
  // Into the second string's buffer as well.
  first = PString("Macintosh HD:");
  // Here the result overwrites the second string, so "Results" has to move up 13 places before
  // "Macintosh HD:" is copied in, or its characters would be lost.
  ConcatPStrings(first.data(), second.data(), second.data());
  EXPECT_EQ(PText(second.data()), "Macintosh HD:Results");
  // All three arguments are one buffer. The old length, 13, must be used for both parts, even
  // though the length byte ends up as 26.
  ConcatPStrings(first.data(), first.data(), first.data());
  EXPECT_EQ(PText(first.data()), "Macintosh HD:Macintosh HD:");
}

TEST(ConcatCStrings, JoinsWithinTheSize) {
  struct Case {
    const char* name;
    std::string first;
    std::string second;
    int32_t size;
    std::string expected;
  };
  // The size counts the terminator, so 514 holds 513 characters: 500 from the first string leave
  // 13 for the second. A first string that is too long is cut itself, to 7 characters for a size
  // of 8, and nothing of the second follows.
  const Case cases[] = {
      {"short", "index", ".html", 514, "index.html"},
      {"500 and 50", std::string(500, 'a'), std::string(50, 'b'), 514, std::string(500, 'a') + std::string(13, 'b')},
      {"just fits", std::string(500, 'a'), std::string(13, 'b'), 514, std::string(500, 'a') + std::string(13, 'b')},
      {"first too long", std::string(20, 'a'), "b", 8, std::string(7, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char> result(size_t(c.size) + 16, kSentinel);
    ConcatCStrings(c.first.c_str(), c.second.c_str(), result.data(), c.size);
    EXPECT_EQ(std::string(result.data()), c.expected);
    EXPECT_TRUE(SentinelsFrom(result, size_t(c.size))) << "wrote past the size";
  }
}

TEST(ConcatCStrings, TreatsNullAsEmptyAndMayAppendInPlace) {
  std::vector<char> result(32, kSentinel);
  ConcatCStrings(nullptr, "log", result.data(), 32);
  EXPECT_STREQ(result.data(), "log");
  ConcatCStrings("log", nullptr, result.data(), 32);
  EXPECT_STREQ(result.data(), "log");

  std::vector<char> path = CBuffer("Macintosh HD:", 32);
  ConcatCStrings(path.data(), "Results", path.data(), 32);
  EXPECT_STREQ(path.data(), "Macintosh HD:Results");
  std::vector<char> name = CBuffer("index.html", 32);
  // Joining into the second string's own buffer needs the same care as with length-prefixed
  // strings: "index.html" moves up 8 places, with its zero, before "Results:" goes in front.
  ConcatCStrings("Results:", name.data(), name.data(), 32);
  EXPECT_STREQ(name.data(), "Results:index.html");
}

}  // namespace
