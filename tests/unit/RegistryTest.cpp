// The registry room against the in-memory registry, and the text rule it writes by.
#include "registry/Registry.h"

#include "platform/Text.h"

#include "support/MemoryPlatform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

namespace {

namespace mem = platform::memory;
using registry::KeyName;
using registry::View;

constexpr KeyName kT = {mem::kHkeyCurrentUser, "Software\\T", View::Own};
constexpr const char kWinlogon[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { mem::Reset(); }
  void TearDown() override { EXPECT_EQ(mem::OpenKeyCount(), 0u) << "a key was left open"; }
};

// Readable test names: the text with its non-printable bytes escaped.
std::string Escaped(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

struct LineCase {
  std::string in;
  std::string out;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << '"' << Escaped(c.in) << '"'; }

class FirstLineOfTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(FirstLineOfTest, KeepsTheBytesBeforeCrLfOrNul) {
  EXPECT_EQ(platform::FirstLineOf(std::string_view(GetParam().in)), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FirstLineOfTest,
    ::testing::Values(LineCase{"abc\r\ndef", "abc"}, LineCase{"a\rb", "a\rb"},
                      LineCase{"a\nb", "a\nb"}, LineCase{"a\n\rb", "a\n\rb"},
                      LineCase{"a\r\r\nb", "a\r"}, LineCase{"\r\nabc", ""},
                      LineCase{std::string("ab\0cd", 5), "ab"},
                      LineCase{std::string("a\0b\r\nc", 6), "a"},
                      LineCase{std::string("a\r\nb\0", 5), "a"}, LineCase{"", ""},
                      LineCase{"\xd6\xd0\r\n\xd6\xd0", "\xd6\xd0"}));

struct StoredCase {
  std::string value;
  std::string stored;  // bytes that land, NUL included
};

void PrintTo(const StoredCase& c, std::ostream* os) { *os << '"' << Escaped(c.value) << '"'; }

class WriteRegStringTest : public RegistryTest,
                           public ::testing::WithParamInterface<StoredCase> {};

TEST_P(WriteRegStringTest, StoresTheFirstLineWithItsNul) {
  const auto& c = GetParam();
  ASSERT_EQ(registry::WriteString(kT, "v", c.value), 0u);
  const auto value = mem::GetValue(mem::kHkeyCurrentUser, "Software\\T", "v");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->type, 1u);
  EXPECT_EQ(value->data, c.stored);
  const auto calls = mem::StoreCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[1].op, "RegSetValue");
  EXPECT_EQ(calls[1].arg2, c.stored.size()) << "byte count handed to the registry";
}

INSTANTIATE_TEST_SUITE_P(
    Values, WriteRegStringTest,
    ::testing::Values(StoredCase{"1", std::string("1\0", 2)},
                      StoredCase{"", std::string("\0", 1)},
                      StoredCase{"one\r\ntwo", std::string("one\0", 4)},
                      StoredCase{"lone\rcr\nlf", std::string("lone\rcr\nlf\0", 11)},
                      StoredCase{std::string("nul\0after", 9), std::string("nul\0", 4)},
                      StoredCase{"\xd5\xc5\xc8\xfd", std::string("\xd5\xc5\xc8\xfd\0", 5)}));

TEST_F(RegistryTest, WriteOpensWithTheSpecifiedArgumentsAndClosesOnce) {
  ASSERT_EQ(registry::WriteValue(kT, "v", 3, "ab"), 0u);
  const auto calls = mem::StoreCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].op, "RegCreateKey");
  EXPECT_EQ(calls[0].key, mem::Raw(mem::kHkeyCurrentUser));
  EXPECT_EQ(calls[0].name, "Software\\T");
  EXPECT_EQ(calls[0].arg1, 0u) << "REG_OPTION_NON_VOLATILE";
  EXPECT_EQ(calls[0].arg2, 0x20006u) << "KEY_WRITE and nothing else";
  EXPECT_EQ(calls[1].op, "RegSetValue");
  EXPECT_EQ(calls[1].arg1, 3u);
  EXPECT_EQ(calls[1].data, "ab") << "no terminator added at this level";
  EXPECT_EQ(calls[2].op, "RegCloseKey");
  EXPECT_EQ(calls[2].key, calls[1].key);
}

TEST_F(RegistryTest, EmptyDataIsANullPointerWithCountZero) {
  ASSERT_EQ(registry::WriteValue(kT, "v", 3, ""), 0u);
  const auto calls = mem::StoreCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_TRUE(calls[1].nullData);
  EXPECT_EQ(calls[1].arg2, 0u);
}

TEST_F(RegistryTest, WriteCreatesTheKeyAndItsParents) {
  ASSERT_FALSE(mem::KeyExists(mem::kHkeyCurrentUser, "Software\\A"));
  ASSERT_EQ(registry::WriteString({mem::kHkeyCurrentUser, "Software\\A\\B\\C", View::Own}, "v", "x"), 0u);
  EXPECT_TRUE(mem::KeyExists(mem::kHkeyCurrentUser, "Software\\A\\B"));
  EXPECT_TRUE(mem::GetValue(mem::kHkeyCurrentUser, "software\\a\\b\\c", "V").has_value());
}

TEST_F(RegistryTest, AnEmptySubKeyWritesToTheRootKeyItself) {
  ASSERT_EQ(registry::WriteString({platform::Key{0x80000003u}, "", View::Own}, "v", "x"), 0u);
  EXPECT_EQ(mem::StoreCalls()[0].name, "");
  EXPECT_TRUE(mem::GetValue(platform::Key{0x80000003u}, "", "v").has_value());
}

TEST_F(RegistryTest, NulInAValueNameIsRefusedBeforeAnyPlatformCall) {
  const std::string name("Auto\0Logon", 10);
  EXPECT_EQ(registry::WriteString(kT, name, "x"), platform::kErrorBadPathname);
  EXPECT_EQ(registry::WriteNumber(kT, name, 1), platform::kErrorBadPathname);
  EXPECT_EQ(registry::DeleteValue(kT, name), platform::kErrorBadPathname);
  EXPECT_TRUE(mem::Calls().empty());
}

TEST_F(RegistryTest, DeleteRemovesTheValue) {
  mem::SetValue(mem::kHkeyCurrentUser, "Software\\T", "v", 1, std::string("x\0", 2));
  mem::SetValue(mem::kHkeyCurrentUser, "Software\\T", "other", 1, std::string("y\0", 2));
  ASSERT_EQ(registry::DeleteValue(kT, "V"), 0u);
  EXPECT_FALSE(mem::GetValue(mem::kHkeyCurrentUser, "Software\\T", "v").has_value());
  EXPECT_TRUE(mem::GetValue(mem::kHkeyCurrentUser, "Software\\T", "other").has_value());
  const auto calls = mem::StoreCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].op, "RegOpenKey");
  EXPECT_EQ(calls[0].arg1, 0x20006u);
}

TEST_F(RegistryTest, DeleteOnAMissingKeyFailsAndCreatesNothing) {
  EXPECT_EQ(registry::DeleteValue({mem::kHkeyCurrentUser, "Software\\Missing\\K", View::Own}, "v"),
            2u);
  EXPECT_FALSE(mem::KeyExists(mem::kHkeyCurrentUser, "Software\\Missing"));
}

TEST_F(RegistryTest, DeleteOfAMissingValueFailsAndStillCloses) {
  mem::SetValue(mem::kHkeyCurrentUser, "Software\\T", "other", 1, "y");
  EXPECT_EQ(registry::DeleteValue(kT, "v"), 2u);
  EXPECT_EQ(mem::StoreCalls().back().op, "RegCloseKey");
}

TEST_F(RegistryTest, ReadOnlyKeyGivesAccessDeniedAndStoresNothing) {
  mem::SetKeyReadOnly(mem::kHkeyCurrentUser, "Software\\Locked");
  EXPECT_EQ(registry::WriteString({mem::kHkeyCurrentUser, "Software\\Locked", View::Own}, "v", "x"),
            5u);
  EXPECT_EQ(
      registry::WriteString({mem::kHkeyCurrentUser, "Software\\Locked\\Sub", View::Own}, "v", "x"),
      5u);
  EXPECT_TRUE(mem::ValueNames(mem::kHkeyCurrentUser, "Software\\Locked").empty());
  EXPECT_FALSE(mem::KeyExists(mem::kHkeyCurrentUser, "Software\\Locked\\Sub"));
}

TEST_F(RegistryTest, FailedSetStillClosesTheKey) {
  mem::FailCall(1, 14);  // the RegSetValue after RegCreateKey
  EXPECT_EQ(registry::WriteString(kT, "v", "x"), 14u);
  EXPECT_EQ(mem::StoreCalls().back().op, "RegCloseKey");
}

TEST_F(RegistryTest, DefaultViewOfA32BitProcessIsRedirected) {
  ASSERT_EQ(registry::WriteString({mem::kHkeyLocalMachine, kWinlogon, View::Own}, "AutoAdminLogon", "1"),
            0u);
  EXPECT_TRUE(mem::GetValue(mem::kHkeyLocalMachine,
                            "SOFTWARE\\WOW6432Node\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon",
                            "AutoAdminLogon").has_value());
  ASSERT_EQ(registry::WriteString(registry::MachineKey(kWinlogon), "DefaultUserName", "u"), 0u);
  EXPECT_TRUE(mem::GetValue(mem::kHkeyLocalMachine,
                            "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon",
                            "DefaultUserName").has_value());
  EXPECT_EQ(mem::StoreCalls().back().op, "RegCloseKey");
  EXPECT_EQ(mem::StoreCalls()[3].arg2, 0x20106u) << "KEY_WRITE | KEY_WOW64_64KEY";
}

}  // namespace
