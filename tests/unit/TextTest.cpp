// The texts every layer passes on: the in-memory platform's UTF-8
// conversions held to Windows' cases, the growable text, and the one form of
// a text with holes.
#include "platform/Platform.h"
#include "platform/Text.h"

#include "support/MemoryPlatform.h"
#include "support/Text.h"
#include "support/Utf8Cases.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

namespace mem = platform::memory;
using testing_support::Narrow;

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override { mem::Reset(); }
};

TEST_F(TextTest, ThePlatformDoubleConvertsUtf8AsWindowsDoes) {
  for (const auto& c : testing_support::kUtf8Cases) {
    SCOPED_TRACE(c.name);
    platform::Buffer<char16_t> wide;
    const platform::Status strict =
        platform::Utf8ToWide(c.utf8, platform::kMbErrInvalidChars, &wide);
    EXPECT_EQ(strict, c.refused ? platform::kErrorNoUnicodeTranslation : platform::kErrorSuccess);
    EXPECT_EQ(std::u16string(wide.view()), c.wide);
    // Without the flag nothing is refused: what is not UTF-8 becomes U+FFFD.
    ASSERT_EQ(platform::Utf8ToWide(c.utf8, 0, &wide), platform::kErrorSuccess);
    EXPECT_EQ(std::u16string(wide.view()).find(u'\uFFFD') != std::u16string::npos, c.refused);
  }
  for (const auto& c : testing_support::kWideCases) {
    platform::Buffer<char> utf8;
    ASSERT_EQ(platform::WideToUtf8(c.wide, &utf8), platform::kErrorSuccess);
    EXPECT_EQ(std::string(utf8.view()), c.utf8);
  }
}

// The program's own texts are UTF-8 literals, appended as UTF-16.
TEST_F(TextTest, TextsBecomeTheSameCharactersInUtf16) {
  platform::Text text;
  text.Append(u8"Account: ");
  text.Append(u8"账户：");
  text.Append(u8"\U0001F600");
  EXPECT_EQ(std::u16string(text.view()), u"Account: 账户：\U0001F600");
  EXPECT_FALSE(text.failed());
  for (const auto& c : testing_support::kUtf8Cases) {
    SCOPED_TRACE(c.name);
    platform::Text appended;
    appended.Append(std::string_view(c.utf8));
    if (!c.refused) {
      EXPECT_EQ(std::u16string(appended.view()), c.wide);
    }
    // A byte that is not UTF-8 shows as U+FFFD rather than stopping the text.
    EXPECT_EQ(appended.view().find(u'\uFFFD') != std::u16string_view::npos, c.refused);
    EXPECT_FALSE(appended.failed());
  }
}

TEST_F(TextTest, TextGrowsAndPrintsNumbers) {
  platform::Text text;
  for (int i = 0; i < 1000; ++i) text.AppendAscii("0123456789");
  EXPECT_EQ(text.view().size(), 10000u);
  platform::Text numbers;
  for (std::uint32_t n : {0u, 7u, 10u, 4294967295u}) {
    numbers.AppendNumber(n);
    numbers.Append(u' ');
  }
  EXPECT_EQ(Narrow(numbers.view()), "0 7 10 4294967295 ");
  EXPECT_FALSE(text.failed());
}

// Each hole takes its text once, in the pattern's order of holes; a "%"
// that is no hole stands, and a hole with no text stays as written.
TEST_F(TextTest, AppendFilledPutsEachTextInItsHole) {
  struct Case {
    std::u16string_view pattern;
    std::u16string expected;
  };
  const Case cases[] = {
      {u"no holes", u"no holes"},
      {u"%1", u"alice"},
      {u"for %1 (%2).", u"for alice (42)."},
      {u"%2 before %1", u"42 before alice"},
      {u"%1%1", u"alicealice"},
      {u"100% sure, %", u"100% sure, %"},
      {u"%3 and %0", u"%3 and %0"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    platform::Text wide;
    wide.AppendFilled(c.pattern, {u"alice", u"42"});
    EXPECT_EQ(std::u16string(wide.view()), c.expected) << Narrow(std::u16string(c.pattern));
  }
  // The same from UTF-8, as velmora-cli's phrases are written; a text put in
  // is never read for holes.
  platform::Text utf8;
  utf8.AppendFilled(std::string_view(u8"已为 %1 开启（%2）"), {u"%2", u"是"});
  EXPECT_EQ(std::u16string(utf8.view()), u"已为 %2 开启（是）");
  constexpr platform::Phrase kPhrase = {u8"on for %1", u8"为 %1 开启"};
  EXPECT_EQ(std::string(kPhrase.In(platform::Language::Chinese)), std::string(u8"为 %1 开启"));
  EXPECT_EQ(std::string(kPhrase.In(platform::Language::English)), "on for %1");
}

TEST_F(TextTest, HexDigitsAreTheLowestOnesInLowerCase) {
  platform::Text text;
  text.AppendHex(0xc000015bu, 8);
  text.Append(u' ');
  text.AppendHex(0x5f20u, 4);
  text.Append(u' ');
  text.AppendHex(0x12345u, 4);
  EXPECT_EQ(Narrow(text.view()), "c000015b 5f20 2345");
}

}  // namespace
