// The longest fields the window can hand over (32,767 characters, the most an
// edit control or an LSA string holds) go through the actions whole: nothing
// is cut but by the first-line rule, and nothing crashes.
#include "autologon/AutoLogon.h"

#include "Cp936.h"
#include "support/MemoryPlatform.h"
#include "support/Winlogon.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

namespace mem = platform::memory;
using testing_support::kWinlogon;
using testing_support::Sz;
using autologon::AutoLogonStatus;
using testing_support::Utf8ToCp936;
using testing_support::Utf8ToUtf16;

constexpr std::size_t kMaxChars = 32767;


// Printable ASCII that changes along the text, so a dropped or moved byte
// anywhere shows. No backslash: in a user name it would start the name
// after a domain.
std::string AsciiText(std::size_t length, char first) {
  std::string text(length, ' ');
  for (std::size_t i = 0; i < length; ++i) {
    text[i] = static_cast<char>('!' + (first - '!' + i) % 94);
    if (text[i] == '\\') text[i] = '/';
  }
  return text;
}

std::u16string Widened(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

std::string StoredUserName() {
  const auto value = mem::GetValue(mem::kHkeyLocalMachine, kWinlogon, "DefaultUserName");
  EXPECT_TRUE(value.has_value()) << "DefaultUserName not written";
  if (!value) return std::string();
  EXPECT_EQ(value->type, platform::kRegSz);
  return value->data;
}

std::u16string StoredSecret() {
  const auto secret = mem::GetSecret(u"DefaultPassword");
  EXPECT_TRUE(secret.has_value()) << "password secret not stored";
  return secret.value_or(std::u16string());
}

class LargeInputTest : public ::testing::Test {
 protected:
  void SetUp() override { mem::Reset(); }
  void TearDown() override {
    EXPECT_EQ(mem::OpenKeyCount(), 0u) << "a key was left open";
    EXPECT_EQ(mem::OpenLsaCount(), 0u) << "an LSA handle was left open";
  }
};

TEST_F(LargeInputTest, AnsiFieldsOfTheMaximumLengthAreStoredWhole) {
  const std::string name = AsciiText(kMaxChars, 'a');
  const std::string password = AsciiText(kMaxChars, '0');

  EXPECT_EQ(autologon::ApplyAutoLogon(name, password, true), AutoLogonStatus::SwitchedOn);

  const std::string stored = StoredUserName();
  EXPECT_EQ(stored.size(), kMaxChars + 1);
  EXPECT_TRUE(stored == Sz(name)) << "user name changed on its way";
  const std::u16string secret = StoredSecret();
  EXPECT_EQ(secret.size(), kMaxChars);
  EXPECT_TRUE(secret == Widened(password)) << "password changed on its way";
}

TEST_F(LargeInputTest, UnicodeFieldsOfTheMaximumLengthAreStoredWhole) {
  // Every character double-byte in code page 936; 乗 (0x81 0x5C) has the
  // trail byte that a byte-wise search would take for a backslash.
  std::string nameUtf8;
  std::string passwordUtf8;
  for (std::size_t i = 0; i < kMaxChars; ++i) {
    nameUtf8 += i % 2 ? "\xe4\xb8\xad" : "\xe4\xb9\x97";      // 中 乗
    passwordUtf8 += i % 2 ? "\xe5\xaf\x86" : "\xe4\xb9\x97";  // 密 乗
  }
  const std::u16string name = Utf8ToUtf16(nameUtf8);
  const std::u16string password = Utf8ToUtf16(passwordUtf8);
  ASSERT_EQ(name.size(), kMaxChars);
  ASSERT_EQ(password.size(), kMaxChars);

  EXPECT_EQ(autologon::ApplyAutoLogonW(name, password, false), AutoLogonStatus::SwitchedOn);

  const std::string expectedName = Utf8ToCp936(nameUtf8);
  ASSERT_EQ(expectedName.size(), 2 * kMaxChars);
  ASSERT_EQ(expectedName.substr(0, 2), "\x81\x5c");
  const std::string stored = StoredUserName();
  EXPECT_EQ(stored.size(), 2 * kMaxChars + 1);
  EXPECT_TRUE(stored == Sz(expectedName)) << "user name changed on its way";
  const std::u16string secret = StoredSecret();
  EXPECT_EQ(secret.size(), kMaxChars);
  EXPECT_TRUE(secret == password) << "password changed on its way";
}

TEST_F(LargeInputTest, FirstLineRuleStillCutsLongFields) {
  std::string name = AsciiText(kMaxChars, 'a');
  std::string password = AsciiText(kMaxChars, '0');
  name.replace(kMaxChars - 2, 2, "\r\n");          // cut just before the end
  password[kMaxChars / 2] = '\0';                   // cut in the middle

  EXPECT_EQ(autologon::ApplyAutoLogon(name, password, false), AutoLogonStatus::SwitchedOn);

  EXPECT_TRUE(StoredUserName() == Sz(name.substr(0, kMaxChars - 2)));
  EXPECT_TRUE(StoredSecret() == Widened(password.substr(0, kMaxChars / 2)));
}

TEST_F(LargeInputTest, LoneCrAndLfInALongFieldAreKept) {
  std::string name = AsciiText(kMaxChars, 'a');
  name[100] = '\r';
  name[kMaxChars - 1] = '\r';
  name[kMaxChars / 2] = '\n';
  std::string password = AsciiText(kMaxChars, '0');
  password[0] = '\n';
  password[kMaxChars - 1] = '\r';

  EXPECT_EQ(autologon::ApplyAutoLogon(name, password, false), AutoLogonStatus::SwitchedOn);

  EXPECT_TRUE(StoredUserName() == Sz(name));
  EXPECT_TRUE(StoredSecret() == Widened(password));
}

}  // namespace
