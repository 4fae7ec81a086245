/*
 * Exercises registry path splitting, text trimming, value writes and value deletes against an
 * in-memory registry that also logs the calls made to it. A path string is split into a root key
 * and a subkey, the key is opened or created, one value is set or deleted, and the key is closed,
 * so a successful operation logs three calls and the tests index that log by position. The store
 * is shared by the whole process, which is why the fixture empties it before a test and checks for
 * open keys afterwards. Pure string rules are driven by tables of cases, the registry behaviour by
 * single tests.
 */
#include "registry/Func_Reg.h"

#include "support/MemoryPlatform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

namespace {

namespace mem = platform::memory;
using Func_Reg::RegView;

const std::string kWinlogon =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";

class FuncRegTest : public ::testing::Test {
 protected:
  // Values, injected failures and the call log would otherwise carry over, and the index-based
  // checks on the log would read another test's calls.
  void SetUp() override { mem::Reset(); }
  // Runs after failing operations too, so an early return that skips the close is caught in
  // whichever test takes that path.
  void TearDown() override { EXPECT_EQ(mem::OpenKeyCount(), 0u) << "a key was left open"; }
};

struct SplitCase {
  std::string path;
  bool ok;
  Func_Reg::RootKey root;
  std::string subKey;
};

// Readable test names: the path with its non-printable bytes escaped.
std::string Escaped(const std::string& text) {
  std::string out;
  // The unsigned type matters: a plain char may be signed, and 0x95 would then be negative, fail
  // the range test for the wrong reason and print as ffffff95.
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      // Room for a backslash, an x, two hex digits and the NUL.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

void PrintTo(const SplitCase& c, std::ostream* os) { *os << '"' << Escaped(c.path) << '"'; }

// FuncRegTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SplitKeyPathTest : public FuncRegTest,
                         public ::testing::WithParamInterface<SplitCase> {};

TEST_P(SplitKeyPathTest, SplitsIntoRootAndSubKey) {
  const SplitCase& c = GetParam();
  // Neither start value is a valid result, so a case passes only if both outputs are overwritten,
  // on failure as well: the root becomes 0 and the subkey still receives what follows the first
  // backslash.
  Func_Reg::RootKey root = 1234;
  Func_Reg::Text subKey = "stale";
  EXPECT_EQ(Func_Reg::SplitKeyPath(c.path, &root, &subKey), c.ok);
  EXPECT_EQ(root, c.root);
  EXPECT_EQ(subKey, c.subKey);
  EXPECT_TRUE(mem::StoreCalls().empty()) << "splitting must not touch the registry";
}

// Root names match in full and without regard to case; short forms, leading spaces and extra
// letters are unknown. At most one closing backslash is dropped, so a subkey typed with two keeps
// one, and doubled backslashes in the middle stay. Whether a closing 0x5C is a separator depends
// on scanning from the front in double-byte steps: after D6 D0 and 95 5C the next 5C stands alone
// and is dropped, while after a lone 81 it is the second half of a character and stays.
INSTANTIATE_TEST_SUITE_P(
    Paths, SplitKeyPathTest,
    ::testing::Values(
        SplitCase{kWinlogon, true, 0x80000002u,
                  "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon"},
        SplitCase{"hkey_current_user\\Software\\", true, 0x80000001u, "Software"},
        SplitCase{"Hkey_Local_Machine\\x", true, 0x80000002u, "x"},
        SplitCase{"HKEY_USERS", true, 0x80000003u, ""},
        SplitCase{"HKEY_USERS\\", true, 0x80000003u, ""},
        SplitCase{"HKEY_CURRENT_USER\\Software\\\\", true, 0x80000001u, "Software\\"},
        SplitCase{"HKEY_CLASSES_ROOT\\a\\\\b", true, 0x80000000u, "a\\\\b"},
        SplitCase{"HKLM\\Software", false, 0, "Software"},
        SplitCase{"HKCU", false, 0, ""},
        SplitCase{"\\Software", false, 0, "Software"},
        SplitCase{"", false, 0, ""},
        SplitCase{"\\", false, 0, ""},
        SplitCase{"HKEY_LOCAL_MACHINEX\\Software", false, 0, "Software"},
        SplitCase{" HKEY_LOCAL_MACHINE\\Software", false, 0, "Software"},
        // 0x95 0x5C is one double-byte character: its trail byte is not a separator.
        SplitCase{"HKEY_CURRENT_USER\\Software\\\x95\x5c", true, 0x80000001u,
                  "Software\\\x95\x5c"},
        SplitCase{"HKEY_CURRENT_USER\\Software\\\x95\x5c\\", true, 0x80000001u,
                  "Software\\\x95\x5c"},
        // A lead byte before the last backslash makes it a trail byte too.
        SplitCase{"HKEY_CURRENT_USER\\ab\x81\\", true, 0x80000001u, "ab\x81\\"},
        // Two double-byte characters, then a real separator.
        SplitCase{"HKEY_CURRENT_USER\\\xd6\xd0\x95\x5c\\", true, 0x80000001u,
                  "\xd6\xd0\x95\x5c"}));

TEST_F(FuncRegTest, EveryRootNameMapsToItsPredefinedKey) {
  for (std::size_t i = 0; i < Func_Reg::RootKeyNames.size(); ++i) {
    // A name's position in the table is its offset from 0x80000000, so reordering the table
    // changes which key a name opens.
    EXPECT_EQ(Func_Reg::RootKeyByName(Func_Reg::RootKeyNames[i]), 0x80000000u + i);
  }
  // The loop takes its names from the table itself and could not notice two entries swapped; these
  // literal names pin the positions.
  EXPECT_EQ(Func_Reg::RootKeyByName("HKEY_PERFORMANCE_DATA"), 0x80000004u);
  EXPECT_EQ(Func_Reg::RootKeyByName("HKEY_DYN_DATA"), 0x80000006u);
  EXPECT_EQ(Func_Reg::RootKeyByName("hkey_current_config"), 0x80000005u);
  EXPECT_EQ(Func_Reg::RootKeyByName(""), 0u);
  // The lookup wants the bare name; removing the separator is the job of SplitKeyPath.
  EXPECT_EQ(Func_Reg::RootKeyByName("HKEY_CURRENT_USER\\"), 0u);
}

struct LineCase {
  std::string in;
  std::string out;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << '"' << Escaped(c.in) << '"'; }

// No registry is involved here, so the plain parameter fixture is enough and nothing needs
// resetting.
class FirstLineOfTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(FirstLineOfTest, KeepsTheBytesBeforeCrLfOrNul) {
  EXPECT_EQ(Func_Reg::FirstLineOf(GetParam().in), GetParam().out);
}

// The cut falls at the first CR LF pair or NUL, whichever comes earlier; a CR or LF outside such a
// pair is ordinary text. In a CR CR LF b only the second CR belongs to the pair, so the first is
// kept. Texts with a NUL inside pass their length, because building a string from a bare literal
// would stop at that NUL.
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

class WriteRegStringTest : public FuncRegTest,
                           public ::testing::WithParamInterface<StoredCase> {};

TEST_P(WriteRegStringTest, StoresTheFirstLineWithItsNul) {
  const auto& c = GetParam();
  ASSERT_TRUE(Func_Reg::WriteRegString("HKEY_CURRENT_USER\\Software\\T", "v", c.value));
  // Read back with the root and subkey apart, so the check does not lean on the path splitting
  // used by the write.
  const auto value = mem::GetValue(mem::kHkeyCurrentUser, "Software\\T", "v");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->type, 1u);
  EXPECT_EQ(value->data, c.stored);
  const auto calls = mem::StoreCalls();
  // Create, set, close: this must hold before entry 1 is read as the set.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[1].op, "RegSetValue");
  // Data and count are checked separately because a string value has to include its terminator in
  // the count: "one" cut from two lines is 4 bytes, not 3.
  EXPECT_EQ(calls[1].arg2, c.stored.size()) << "byte count handed to the registry";
}

// The trimming rule applies before the terminator is added, so exactly one NUL lands even when the
// input holds its own: nine bytes with a NUL at index 3 store four. Double-byte text is stored
// byte for byte.
INSTANTIATE_TEST_SUITE_P(
    Values, WriteRegStringTest,
    ::testing::Values(StoredCase{"1", std::string("1\0", 2)},
                      StoredCase{"", std::string("\0", 1)},
                      StoredCase{"one\r\ntwo", std::string("one\0", 4)},
                      StoredCase{"lone\rcr\nlf", std::string("lone\rcr\nlf\0", 11)},
                      StoredCase{std::string("nul\0after", 9), std::string("nul\0", 4)},
                      StoredCase{"\xd5\xc5\xc8\xfd", std::string("\xd5\xc5\xc8\xfd\0", 5)}));

TEST_F(FuncRegTest, WriteOpensWithTheSpecifiedArgumentsAndClosesOnce) {
  ASSERT_TRUE(Func_Reg::WriteRegValue("HKEY_CURRENT_USER\\Software\\T", "v", 3, "ab"));
  const auto calls = mem::StoreCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].op, "RegCreateKey");
  EXPECT_EQ(calls[0].key, mem::Raw(mem::kHkeyCurrentUser));
  EXPECT_EQ(calls[0].name, "Software\\T");
  EXPECT_EQ(calls[0].arg1, 0u) << "REG_OPTION_NON_VOLATILE";
  // 0x20000 for the standard write right, plus 2 to set values and 4 to create subkeys.
  EXPECT_EQ(calls[0].arg2, 0x20006u) << "KEY_WRITE and nothing else";
  EXPECT_EQ(calls[1].op, "RegSetValue");
  EXPECT_EQ(calls[1].arg1, 3u);
  EXPECT_EQ(calls[1].data, "ab") << "no terminator added at this level";
  EXPECT_EQ(calls[2].op, "RegCloseKey");
  // The handle closed must be the one the value was set through, not the predefined root.
  EXPECT_EQ(calls[2].key, calls[1].key);
}

TEST_F(FuncRegTest, EmptyDataIsANullPointerWithCountZero) {
  ASSERT_TRUE(Func_Reg::WriteRegValue("HKEY_CURRENT_USER\\Software\\T", "v", 3, ""));
  const auto calls = mem::StoreCalls();
  ASSERT_EQ(calls.size(), 3u);
  // Pointer and count have to agree: no bytes means no buffer, and the call is still made so that
  // an empty value gets stored.
  EXPECT_TRUE(calls[1].nullData);
  EXPECT_EQ(calls[1].arg2, 0u);
}

TEST_F(FuncRegTest, WriteCreatesTheKeyAndItsParents) {
  // Shows that the key is made by the write below and was not there from the start.
  ASSERT_FALSE(mem::KeyExists(mem::kHkeyCurrentUser, "Software\\A"));
  ASSERT_TRUE(Func_Reg::WriteRegString("HKEY_CURRENT_USER\\Software\\A\\B\\C", "v", "x"));
  EXPECT_TRUE(mem::KeyExists(mem::kHkeyCurrentUser, "Software\\A\\B"));
  // Looked up in another letter case on purpose: key and value names compare without regard to
  // case.
  EXPECT_TRUE(mem::GetValue(mem::kHkeyCurrentUser, "software\\a\\b\\c", "V").has_value());
}

TEST_F(FuncRegTest, RootAloneWritesToTheRootKeyItself) {
  ASSERT_TRUE(Func_Reg::WriteRegString("HKEY_USERS", "v", "x"));
  // An empty subkey still goes through the create call, which then yields the root itself; there
  // is no separate path for it.
  EXPECT_EQ(mem::StoreCalls()[0].name, "");
  EXPECT_TRUE(mem::GetValue(platform::Key{0x80000003u}, "", "v").has_value());
}

TEST_F(FuncRegTest, UnknownRootMakesNoRegistryCall) {
  for (const std::string path : {"HKLM\\Software", "\\Software", "", "HKCU"}) {
    EXPECT_FALSE(Func_Reg::WriteRegString(path, "v", "x")) << path;
    EXPECT_FALSE(Func_Reg::DeleteRegValue(path, "v")) << path;
  }
  EXPECT_TRUE(mem::StoreCalls().empty());
}

TEST_F(FuncRegTest, NulInPathOrValueNameIsRefusedBeforeAnyPlatformCall) {
  // 28 characters up to the A, then the NUL and the B. Handed on as a C string, the path would end
  // at the NUL and the operation would hit Software\A, a different key from the one asked for.
  const std::string path("HKEY_CURRENT_USER\\Software\\A\0B", 30);
  const std::string name("Auto\0Logon", 10);
  EXPECT_FALSE(Func_Reg::WriteRegString(path, "v", "x"));
  EXPECT_FALSE(Func_Reg::WriteRegString("HKEY_CURRENT_USER\\Software", name, "x"));
  EXPECT_FALSE(Func_Reg::DeleteRegValue(path, "v"));
  EXPECT_FALSE(Func_Reg::DeleteRegValue("HKEY_CURRENT_USER\\Software", name));
  EXPECT_TRUE(mem::Calls().empty());
}

TEST_F(FuncRegTest, DeleteRemovesTheValue) {
  mem::SetValue(mem::kHkeyCurrentUser, "Software\\T", "v", 1, std::string("x\0", 2));
  // A neighbour in the same key, to show that only the named value goes.
  mem::SetValue(mem::kHkeyCurrentUser, "Software\\T", "other", 1, std::string("y\0", 2));
  ASSERT_TRUE(Func_Reg::DeleteRegValue("HKEY_CURRENT_USER\\Software\\T", "V"));
  EXPECT_FALSE(mem::GetValue(mem::kHkeyCurrentUser, "Software\\T", "v").has_value());
  EXPECT_TRUE(mem::GetValue(mem::kHkeyCurrentUser, "Software\\T", "other").has_value());
  const auto calls = mem::StoreCalls();
  ASSERT_EQ(calls.size(), 3u);
  // Delete opens the key and must not create it. The access mask is therefore the first logged
  // argument here, while for a create it is the second, after the options.
  EXPECT_EQ(calls[0].op, "RegOpenKey");
  EXPECT_EQ(calls[0].arg1, 0x20006u);
}

TEST_F(FuncRegTest, DeleteOnAMissingKeyFailsAndCreatesNothing) {
  const auto result = Func_Reg::DeleteRegValue("HKEY_CURRENT_USER\\Software\\Missing\\K", "v");
  EXPECT_FALSE(result);
  // 2 is the system's file-not-found code, passed through unchanged.
  EXPECT_EQ(result.error, 2u);
  // The parent is checked, since creating the key would have made it as well.
  EXPECT_FALSE(mem::KeyExists(mem::kHkeyCurrentUser, "Software\\Missing"));
}

TEST_F(FuncRegTest, DeleteOfAMissingValueFailsAndStillCloses) {
  // The key has to exist, so that the open succeeds and the delete is the step that fails. The
  // error is the same as for a missing key, so a caller cannot tell the two apart by it.
  mem::SetValue(mem::kHkeyCurrentUser, "Software\\T", "other", 1, "y");
  const auto result = Func_Reg::DeleteRegValue("HKEY_CURRENT_USER\\Software\\T", "v");
  EXPECT_FALSE(result);
  EXPECT_EQ(result.error, 2u);
  EXPECT_EQ(mem::StoreCalls().back().op, "RegCloseKey");
}

TEST_F(FuncRegTest, ReadOnlyKeyGivesAccessDeniedAndStoresNothing) {
  mem::SetKeyReadOnly(mem::kHkeyCurrentUser, "Software\\Locked");
  const auto write = Func_Reg::WriteRegString("HKEY_CURRENT_USER\\Software\\Locked", "v", "x");
  EXPECT_FALSE(write);
  EXPECT_EQ(write.error, 5u);
  // Creating a subkey needs write access to its parent, so here the create is refused and there is
  // no key to set a value in.
  const auto below = Func_Reg::WriteRegString("HKEY_CURRENT_USER\\Software\\Locked\\Sub", "v", "x");
  EXPECT_EQ(below.error, 5u);
  EXPECT_TRUE(mem::ValueNames(mem::kHkeyCurrentUser, "Software\\Locked").empty());
  EXPECT_FALSE(mem::KeyExists(mem::kHkeyCurrentUser, "Software\\Locked\\Sub"));
}

TEST_F(FuncRegTest, FailedSetStillClosesTheKey) {
  mem::FailCall(1, 14);  // the RegSetValue after RegCreateKey
  const auto result = Func_Reg::WriteRegString("HKEY_CURRENT_USER\\Software\\T", "v", "x");
  // The set's error must survive the successful close that follows it.
  EXPECT_EQ(result.error, 14u);
  EXPECT_EQ(mem::StoreCalls().back().op, "RegCloseKey");
}

TEST_F(FuncRegTest, DefaultViewOfA32BitProcessIsRedirected) {
  // Without a view argument the system's redirection decides, and the value lands where a 64-bit
  // reader of the same path does not look.
  ASSERT_TRUE(Func_Reg::WriteRegString(kWinlogon, "AutoAdminLogon", "1"));
  EXPECT_TRUE(mem::GetValue(mem::kHkeyLocalMachine,
                            "SOFTWARE\\WOW6432Node\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon",
                            "AutoAdminLogon").has_value());
  ASSERT_TRUE(Func_Reg::WriteRegString(kWinlogon, "DefaultUserName", "u", RegView::Registry64));
  EXPECT_TRUE(mem::GetValue(mem::kHkeyLocalMachine,
                            "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon",
                            "DefaultUserName").has_value());
  EXPECT_EQ(mem::StoreCalls().back().op, "RegCloseKey");
  // The first write logged entries 0 to 2, so entry 3 is the second write's create. The view is an
  // extra access bit: 0x20006 with 0x100 gives 0x20106.
  EXPECT_EQ(mem::StoreCalls()[3].arg2, 0x20106u) << "KEY_WRITE | KEY_WOW64_64KEY";
}

}  // namespace
