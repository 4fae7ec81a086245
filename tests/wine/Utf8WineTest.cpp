// The real UTF-8 conversions under Wine, held to the same cases as the
// in-memory platform: what the piped password's strict reading refuses, and
// how velmora-cli's output becomes UTF-8.
#include "platform/Platform.h"
#include "support/Utf8Cases.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8WineTest, StrictReadingRefusesWhatIsNotUtf8) {
  for (const auto& c : testing_support::kUtf8Cases) {
    SCOPED_TRACE(c.name);
    platform::Buffer<char16_t> wide;
    EXPECT_EQ(platform::Utf8ToWide(c.utf8, platform::kMbErrInvalidChars, &wide),
              c.refused ? platform::kErrorNoUnicodeTranslation : platform::kErrorSuccess);
    EXPECT_EQ(std::u16string(wide.view()), c.wide);
    ASSERT_EQ(platform::Utf8ToWide(c.utf8, 0, &wide), platform::kErrorSuccess);
    EXPECT_EQ(std::u16string(wide.view()).find(u'\uFFFD') != std::u16string::npos, c.refused);
  }
}

TEST(Utf8WineTest, OutputBecomesUtf8) {
  for (const auto& c : testing_support::kWideCases) {
    platform::Buffer<char> utf8;
    ASSERT_EQ(platform::WideToUtf8(c.wide, &utf8), platform::kErrorSuccess);
    EXPECT_EQ(std::string(utf8.view()), c.utf8);
  }
}

}  // namespace
