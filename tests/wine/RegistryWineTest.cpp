// The registry room and the Win32 platform against Wine's real registry.
#include "registry/Registry.h"

#include "WineRegistry.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using wine_test::Query;

constexpr const char* kScratch = "Software\\VelmoraTest";
const registry::KeyName kScratchKey = {platform::Key{0x80000001u}, kScratch, registry::View::Own};
registry::KeyName Under(const char* subKey) { return {kScratchKey.root, subKey, registry::View::Own}; }

// Every test in the fixture starts and ends without the scratch key, so a test may assert that a
// key is absent and values cannot leak from one test into the next.
class RegistryWineTest : public ::testing::Test {
 protected:
  // Deleting before the test as well as after it clears what a run that was killed before TearDown
  // left behind.
  void SetUp() override { wine_test::DeleteTree(HKEY_CURRENT_USER, kScratch); }
  void TearDown() override { wine_test::DeleteTree(HKEY_CURRENT_USER, kScratch); }
};

TEST_F(RegistryWineTest, WriteCreatesTheKeyWithItsParents) {
  ASSERT_FALSE(wine_test::KeyExists(HKEY_CURRENT_USER, kScratch));
  ASSERT_EQ(registry::WriteString(Under("Software\\VelmoraTest\\A\\B"), "v", "x"), 0u);
  const auto value = Query(HKEY_CURRENT_USER, "Software\\VelmoraTest\\A\\B", "v");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->type, static_cast<DWORD>(REG_SZ));
}

TEST_F(RegistryWineTest, StringSizesAreTheFirstLinePlusItsNul) {
  struct Case {
    const char* name;
    std::string value;
    std::string stored;
  };
  const Case cases[] = {
      {"one", "1", std::string("1\0", 2)},
      {"empty", "", std::string("\0", 1)},
      {"crlf", "first\r\nsecond", std::string("first\0", 6)},
      {"lone", "a\rb\nc", std::string("a\rb\nc\0", 6)},
      {"nul", std::string("ab\0cd", 5), std::string("ab\0", 3)},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(registry::WriteString(kScratchKey, c.name, c.value), 0u) << c.name;
    const auto value = Query(HKEY_CURRENT_USER, kScratch, c.name);
    ASSERT_TRUE(value.has_value()) << c.name;
    EXPECT_EQ(value->type, static_cast<DWORD>(REG_SZ)) << c.name;
    EXPECT_EQ(value->data, c.stored) << c.name;
  }
}

TEST_F(RegistryWineTest, WriteValueStoresTheBytesUnchanged) {
  const std::string bytes("\x01\x00\x02", 3);
  ASSERT_EQ(registry::WriteValue(kScratchKey, "bin", REG_BINARY, bytes), 0u);
  ASSERT_EQ(registry::WriteValue(kScratchKey, "none", REG_BINARY, ""), 0u);
  const auto bin = Query(HKEY_CURRENT_USER, kScratch, "bin");
  const auto none = Query(HKEY_CURRENT_USER, kScratch, "none");
  ASSERT_TRUE(bin.has_value() && none.has_value());
  EXPECT_EQ(bin->data, bytes);
  EXPECT_EQ(none->data, "");
}

TEST_F(RegistryWineTest, WriteNumberStoresALittleEndianDword) {
  ASSERT_EQ(registry::WriteNumber(kScratchKey, "n", 0x01020304u), 0u);
  const auto value = Query(HKEY_CURRENT_USER, kScratch, "n");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(value->data, std::string("\x04\x03\x02\x01", 4));
  std::uint32_t number = 0;
  EXPECT_TRUE(registry::ReadNumber(kScratchKey, "n", &number));
  EXPECT_EQ(number, 0x01020304u);
}

TEST_F(RegistryWineTest, DeleteRemovesAValueAndFailsOnAMissingOne) {
  wine_test::SetString(HKEY_CURRENT_USER, kScratch, "v", "x");
  EXPECT_EQ(registry::DeleteValue(kScratchKey, "v"), 0u);
  EXPECT_FALSE(Query(HKEY_CURRENT_USER, kScratch, "v").has_value());
  EXPECT_EQ(registry::DeleteValue(kScratchKey, "v"),
            static_cast<std::uint32_t>(ERROR_FILE_NOT_FOUND));
}

TEST_F(RegistryWineTest, DeleteOnAMissingKeyFailsWithoutCreatingIt) {
  EXPECT_EQ(registry::DeleteValue(Under("Software\\VelmoraTest\\Missing"), "v"),
            static_cast<std::uint32_t>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(wine_test::KeyExists(HKEY_CURRENT_USER, "Software\\VelmoraTest\\Missing"));
}

// A 32-bit process without a view flag lands in WOW6432Node; with the 64-bit
// view it reaches the key that 64-bit programs read.
TEST(RegistryViewWineTest, ViewDecidesWhereAnHklmSoftwareWriteLands) {
  constexpr const char* kKey = "SOFTWARE\\VelmoraViewTest";
  const registry::KeyName own = {platform::kLocalMachine, kKey, registry::View::Own};
  wine_test::DeleteTree(HKEY_LOCAL_MACHINE, kKey, KEY_WOW64_64KEY);
  wine_test::DeleteTree(HKEY_LOCAL_MACHINE, kKey, KEY_WOW64_32KEY);

  ASSERT_EQ(registry::WriteString(own, "plain", "1"), 0u);
  ASSERT_EQ(registry::WriteString(registry::MachineKey(kKey), "wide", "1"), 0u);
  EXPECT_TRUE(Query(HKEY_LOCAL_MACHINE, kKey, "plain", KEY_WOW64_32KEY).has_value());
  EXPECT_FALSE(Query(HKEY_LOCAL_MACHINE, kKey, "plain", KEY_WOW64_64KEY).has_value());
  EXPECT_TRUE(Query(HKEY_LOCAL_MACHINE, kKey, "wide", KEY_WOW64_64KEY).has_value());
  EXPECT_FALSE(Query(HKEY_LOCAL_MACHINE, kKey, "wide", KEY_WOW64_32KEY).has_value());

  ASSERT_EQ(registry::DeleteValue(registry::MachineKey(kKey), "wide"), 0u);
  EXPECT_FALSE(Query(HKEY_LOCAL_MACHINE, kKey, "wide", KEY_WOW64_64KEY).has_value());
  wine_test::DeleteTree(HKEY_LOCAL_MACHINE, kKey, KEY_WOW64_64KEY);
  wine_test::DeleteTree(HKEY_LOCAL_MACHINE, kKey, KEY_WOW64_32KEY);
}

TEST_F(RegistryWineTest, ReadGivesTheTypeAndTheStoredBytesInTheViewAsked) {
  wine_test::SetString(HKEY_CURRENT_USER, kScratch, "s", "text");
  const DWORD three = 3;
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kScratch, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
  RegSetValueExA(key, "d", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&three), sizeof three);
  RegSetValueExA(key, "empty", 0, REG_SZ, nullptr, 0);
  RegCloseKey(key);

  std::uint32_t type = 0;
  platform::Buffer<char> data;
  registry::Key scratch;
  ASSERT_EQ(scratch.Open(kScratchKey), 0u);
  ASSERT_EQ(scratch.ReadBytes("S", &type, &data), 0u);
  EXPECT_EQ(type, static_cast<std::uint32_t>(REG_SZ));
  EXPECT_EQ(data.view(), std::string_view("text\0", 5));
  ASSERT_EQ(scratch.ReadBytes("d", &type, &data), 0u);
  EXPECT_EQ(type, static_cast<std::uint32_t>(REG_DWORD));
  EXPECT_EQ(data.view(), std::string_view("\x03\0\0\0", 4));
  ASSERT_EQ(scratch.ReadBytes("empty", &type, &data), 0u);
  EXPECT_TRUE(data.empty());
  EXPECT_EQ(scratch.ReadBytes("missing", &type, &data),
            static_cast<std::uint32_t>(ERROR_FILE_NOT_FOUND));
  registry::Key nope;
  EXPECT_EQ(nope.Open(Under("Software\\VelmoraTest\\Nope")),
            static_cast<std::uint32_t>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(wine_test::KeyExists(HKEY_CURRENT_USER, "Software\\VelmoraTest\\Nope"));

  // A value only the 32-bit view holds is not in the 64-bit one.
  constexpr const char* kKey = "SOFTWARE\\VelmoraViewTest";
  wine_test::SetString(HKEY_LOCAL_MACHINE, kKey, "only32", "1", KEY_WOW64_32KEY);
  registry::Key own;
  ASSERT_EQ(own.Open({platform::kLocalMachine, kKey, registry::View::Own}), 0u);
  EXPECT_EQ(own.ReadBytes("only32", &type, &data), 0u);
  registry::Key wide;
  EXPECT_TRUE(wide.Open(registry::MachineKey(kKey)) != 0u ||
              wide.ReadBytes("only32", &type, &data) != 0u);
  wine_test::DeleteTree(HKEY_LOCAL_MACHINE, kKey, KEY_WOW64_32KEY);
  wine_test::DeleteTree(HKEY_LOCAL_MACHINE, kKey, KEY_WOW64_64KEY);
}

TEST(PlatformWineTest, ComputerNameIsThePhysicalNetBiosName) {
  wchar_t expected[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  ASSERT_TRUE(GetComputerNameExW(ComputerNamePhysicalNetBIOS, expected, &size));
  platform::Buffer<char16_t> name;
  ASSERT_EQ(platform::ComputerName(platform::ComputerNameFormat::PhysicalNetBios, &name),
            platform::kErrorSuccess);
  EXPECT_EQ(name.size(), size);
  EXPECT_TRUE(name.view() == std::u16string_view(reinterpret_cast<const char16_t*>(expected)));
}

// Wine's LogonUserW is a stub: it takes any name and password, and its
// token cannot be closed. What the check refuses is shown natively, and on
// a real Windows here, where no such account logs on.
TEST(PlatformWineTest, LogOnUserUnderWinesStubSucceedsAndTheTokenIsReleased) {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const bool wine = ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
  const platform::Status expected = wine ? platform::kErrorSuccess : platform::kErrorLogonFailure;
  platform::UniqueToken token;
  EXPECT_EQ(platform::LogOnUser(u"nobody", u".", u"wrong", token.Put()), expected);
  EXPECT_EQ(static_cast<bool>(token), wine);
  if (!wine) return;
  EXPECT_EQ(platform::LogOnUser(u"nobody@example.test", nullptr, u"", token.Put()),
            platform::kErrorSuccess);
  EXPECT_TRUE(token);
}

// LSA's NTSTATUS reaches the layers above as a Win32 code. Wine's store
// is a stub that answers STATUS_OBJECT_NAME_NOT_FOUND; a working one stores.
TEST(PlatformWineTest, LsaAnswersInWin32Codes) {
  platform::UniquePolicy policy;
  ASSERT_EQ(platform::LsaOpen(platform::kPolicyCreateSecret, policy.Put()),
            platform::kErrorSuccess);
  const platform::Status stored = platform::LsaStoreSecret(policy.Get(), u"VelmoraScratch", u"x");
  EXPECT_TRUE(stored == platform::kErrorSuccess || stored == platform::kErrorFileNotFound)
      << stored;
  // What the first delete finds depends on the store above: a stored secret is deleted, otherwise
  // there is nothing to delete. After it the secret is absent either way, so the second delete has
  // one answer.
  EXPECT_EQ(platform::LsaDeleteSecret(policy.Get(), u"VelmoraScratch"),
            stored == platform::kErrorSuccess ? platform::kErrorSuccess
                                              : platform::kErrorFileNotFound);
  EXPECT_EQ(platform::LsaDeleteSecret(policy.Get(), u"VelmoraScratch"),
            platform::kErrorFileNotFound)
      << "an absent secret";
}

TEST(PlatformWineTest, UiLanguageIsTheUsersDefault) {
  EXPECT_EQ(platform::UserUiLanguage(), GetUserDefaultUILanguage());
}

TEST(PlatformWineTest, LocaleCallsFollowTheAnsiCodePage) {
  // When the variable is set, the run must really have that code page. Otherwise a wrongly set up
  // run would skip the 936 checks below and still pass.
  if (const char* expected = std::getenv("VELMORA_EXPECT_ACP")) {
    ASSERT_EQ(GetACP(), static_cast<UINT>(std::strtoul(expected, nullptr, 10)));
  }
  EXPECT_TRUE(platform::AnsiEqualNoCase("HKEY_LOCAL_MACHINE", "hkey_local_machine"));
  // One character shorter, so a comparison that accepts a prefix fails here.
  EXPECT_FALSE(platform::AnsiEqualNoCase("HKEY_LOCAL_MACHINE", "HKEY_LOCAL_MACHIN"));
  const bool cp936 = GetACP() == 936;
  EXPECT_EQ(platform::IsAnsiLeadByte(0x95), cp936);
  // In code page 936 the backslash byte can be the second half of a character but never the first,
  // so code that splits paths must skip the byte after a lead byte.
  EXPECT_FALSE(platform::IsAnsiLeadByte('\\'));

  platform::Buffer<char> ansi;
  // The "a" could be converted, but one character without a counterpart fails the whole text and
  // leaves the buffer empty, with no partial or substituted result.
  EXPECT_EQ(platform::WideToAnsi(u"a\u0e01", &ansi), platform::kErrorNoUnicodeTranslation)
      << "Thai is in neither 1252 nor 936";
  EXPECT_TRUE(ansi.empty());
  EXPECT_EQ(platform::WideToAnsi(u"plain", &ansi), platform::kErrorSuccess);
  EXPECT_EQ(ansi.view(), "plain");
  // Two characters become four bytes, D5 C5 and C8 FD, and must come back unchanged; code page
  // 1252 has neither character.
  if (cp936) {
    EXPECT_EQ(platform::WideToAnsi(u"张三", &ansi), platform::kErrorSuccess);
    EXPECT_EQ(ansi.view(), "\xd5\xc5\xc8\xfd");
    platform::Buffer<char16_t> wide;
    EXPECT_EQ(platform::AnsiToWide("\xd5\xc5\xc8\xfd", &wide), platform::kErrorSuccess);
    EXPECT_TRUE(wide.view() == u"张三");
  }
}

}  // namespace
