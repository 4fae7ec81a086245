// velmora-cli's command line, exit codes, texts and JSON, against the
// in-memory platform.
#include "cli/CommandLine.h"
#include "cli/Output.h"
#include "cli/PasswordInput.h"
#include "cli/Run.h"
#include "cli/StatusReport.h"

#include "autologon/AutoLogon.h"
#include "autologon/AutoLogonState.h"
#include "autologon/PasswordSecret.h"
#include "autologon/SecretReader.h"
#include "autologon/SwitchRecord.h"
#include "support/FakeConsole.h"
#include "support/MemoryPlatform.h"
#include "support/Text.h"
#include "support/Utf8Cases.h"
#include "support/Winlogon.h"
#include "unit/Cp936.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace mem = platform::memory;
using testing_support::kWinlogon;
using testing_support::kWinlogon32;
using testing_support::kPolicy;
using testing_support::kEasPolicies;
using testing_support::kPasswordProvider;
using testing_support::kPasswordLess;
using testing_support::kRestartToken;
using testing_support::kAssignedAccess;
using testing_support::kAssignedAccessCsp;
using testing_support::kTenantPolicy;
using testing_support::Dword;
using platform::memory::CountOf;
using testing_support::Sz;
using autologon::AutoLogonState;
using autologon::AutoLogonStatus;
using cli::Arguments;
using cli::Command;
using cli::Language;
using cli::UsageError;
using testing_support::Utf8ToCp936;
using testing_support::Utf8ToUtf16;


using testing_support::Contains;
using testing_support::Narrow;

using testing_support::FakeConsole;
using testing_support::RunLine;

// The text is copied out because the cli::Text dies on return. No line end is part of it, so a
// test comparing it with console output has to add "\n" itself, as the action test does.
std::u16string StatusLine(AutoLogonStatus status, Language language) {
  cli::Text line;
  cli::AppendStatusLine(status, language, &line);
  return std::u16string(line.view());
}

// Gives the raw bytes as stored, so callers compare with Sz("...") and not with a bare literal. An
// absent value comes back as "<absent>", which makes a failed comparison readable and avoids
// touching an empty optional.
std::string ValueOf(const std::string& path, const std::string& name) {
  const auto value = mem::GetValue(mem::kHkeyLocalMachine, path, name);
  return value ? value->data : "<absent>";
}

// Platform state is global to the process, so every test starts from a reset and ends with a leak
// check. A handle the code forgot to close fails the test that left it open, even when all its own
// expectations held.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override { mem::Reset(); }
  void TearDown() override {
    // These counts show what is open when the test body ends. Some tests that reset the platform
    // between table rows therefore check the counts inside the loop as well, where a leak can be
    // tied to its row.
    EXPECT_EQ(mem::OpenKeyCount(), 0u) << "a key was left open";
    EXPECT_EQ(mem::OpenLsaCount(), 0u) << "an LSA handle was left open";
    EXPECT_EQ(mem::OpenTokenCount(), 0u) << "a logon token was left open";
  }
};

// ---------------------------------------------------------------------------
// The command line, as one table

struct ParseCase {
  // What follows the program name: the parser is handed these strings as they stand, with no
  // argv[0] in front. An empty list is a command line with nothing typed, which gives NoCommand.
  std::vector<std::u16string> args;
  UsageError error;
  // This and the next three fields are compared only in rows whose error is None. In an error row
  // they are there for the reader, and a wrong value in them would not fail the test.
  Command command;
  std::u16string userName;
  bool afterLogoff;
  bool json;
  // Compared in every row, errors included. It holds the text the message may quote. Rows with an
  // extra argument or a password option expect it empty, because what was typed there may be a
  // password.
  std::u16string offending;
};

const std::vector<ParseCase> kParseCases = {
    // Every command and option.
    {{u"--help"}, UsageError::None, Command::Help, u"", false, false, u""},
    {{u"-h"}, UsageError::None, Command::Help, u"", false, false, u""},
    {{u"/?"}, UsageError::None, Command::Help, u"", false, false, u""},
    {{u"on", u"alice"}, UsageError::None, Command::On, u"alice", false, false, u""},
    {{u"ON", u"CORP\\alice"}, UsageError::None, Command::On, u"CORP\\alice", false, false, u""},
    {{u"on", u".\\kiosk", u"--after-logoff"}, UsageError::None, Command::On, u".\\kiosk", true,
     false, u""},
    {{u"on", u"--after-logoff", u"alice@corp.example"}, UsageError::None, Command::On,
     u"alice@corp.example", true, false, u""},
    {{u"on", u"张三"}, UsageError::None, Command::On, u"张三", false, false, u""},
    {{u"on", u"--", u"-dash"}, UsageError::None, Command::On, u"-dash", false, false, u""},
    {{u"on", u"--", u"--after-logoff"}, UsageError::None, Command::On, u"--after-logoff", false,
     false, u""},
    {{u"on", u"--after-logoff", u"--", u"-dash"}, UsageError::None, Command::On, u"-dash", true,
     false, u""},
    // "--" ends the scan for password options too.
    {{u"on", u"--", u"-pat"}, UsageError::None, Command::On, u"-pat", false, false, u""},
    {{u"on", u"--", u"--password"}, UsageError::None, Command::On, u"--password", false, false,
     u""},
    {{u"on", u"--", u"/p:x"}, UsageError::None, Command::On, u"/p:x", false, false, u""},
    {{u"off"}, UsageError::None, Command::Off, u"", false, false, u""},
    {{u"status"}, UsageError::None, Command::Status, u"", false, false, u""},
    {{u"status", u"--json"}, UsageError::None, Command::Status, u"", false, true, u""},
    {{u"Status", u"--JSON"}, UsageError::None, Command::Status, u"", false, true, u""},
    // Errors.
    {{}, UsageError::NoCommand, Command::Help, u"", false, false, u""},
    {{u"enable"}, UsageError::UnknownCommand, Command::Help, u"", false, false, u"enable"},
    {{u""}, UsageError::UnknownCommand, Command::Help, u"", false, false, u""},
    {{u"--json"}, UsageError::UnknownOption, Command::Help, u"", false, false, u"--json"},
    {{u"on"}, UsageError::MissingName, Command::On, u"", false, false, u""},
    {{u"on", u"--after-logoff"}, UsageError::MissingName, Command::On, u"", true, false, u""},
    {{u"on", u""}, UsageError::EmptyName, Command::On, u"", false, false, u""},
    // Names no account could pair: an empty domain part, two backslashes.
    {{u"on", u"\\alice"}, UsageError::BadName, Command::On, u"\\alice", false, false, u""},
    {{u"on", u"A\\b\\c"}, UsageError::BadName, Command::On, u"A\\b\\c", false, false, u""},
    {{u"on", u".\\a\\"}, UsageError::BadName, Command::On, u".\\a\\", false, false, u""},
    {{u"on", u"alice", u"hunter2"}, UsageError::ExtraArgument, Command::On, u"alice", false,
     false, u""},
    {{u"on", u"alice", u"--json"}, UsageError::None, Command::On, u"alice", false, true, u""},
    {{u"off", u"--json"}, UsageError::None, Command::Off, u"", false, true, u""},
    {{u"check", u"alice"}, UsageError::None, Command::Check, u"alice", false, false, u""},
    {{u"CHECK", u"--json", u"--after-logoff", u"--", u"-dash"}, UsageError::None,
     Command::Check, u"-dash", true, true, u""},
    {{u"check"}, UsageError::MissingName, Command::Check, u"", false, false, u""},
    {{u"check", u"\\alice"}, UsageError::BadName, Command::Check, u"\\alice", false, false,
     u""},
    {{u"check", u"alice", u"--no-replace"}, UsageError::UnknownOption, Command::Check,
     u"alice", false, false, u"--no-replace"},
    {{u"on", u"alice", u"--with-password"}, UsageError::UnknownOption, Command::On, u"alice",
     false, false, u"--with-password"},
    {{u"off", u"--count", u"3"}, UsageError::UnknownOption, Command::Off, u"", false, false,
     u"--count"},
    // A count of start-ups: 1 to 999, in digits.
    {{u"on", u"alice", u"--count", u"0"}, UsageError::BadCount, Command::On, u"alice", false,
     false, u""},
    {{u"on", u"alice", u"--count", u"1000"}, UsageError::BadCount, Command::On, u"alice", false,
     false, u""},
    {{u"on", u"alice", u"--count", u"x"}, UsageError::BadCount, Command::On, u"alice", false,
     false, u""},
    {{u"on", u"alice", u"--count", u"-3"}, UsageError::BadCount, Command::On, u"alice", false,
     false, u""},
    {{u"on", u"alice", u"--count"}, UsageError::BadCount, Command::On, u"alice", false, false,
     u""},
    {{u"check", u"alice", u"--count", u""}, UsageError::BadCount, Command::Check, u"alice",
     false, false, u""},
    {{u"on", u"alice", u"--after-logof"}, UsageError::UnknownOption, Command::On, u"alice",
     false, false, u"--after-logof"},
    {{u"off", u"now"}, UsageError::ExtraArgument, Command::Off, u"", false, false, u""},
    {{u"off", u"--after-logoff"}, UsageError::UnknownOption, Command::Off, u"", false, false,
     u"--after-logoff"},
    {{u"status", u"--json", u"x"}, UsageError::ExtraArgument, Command::Status, u"", false, true,
     u""},
    {{u"status", u"-j"}, UsageError::UnknownOption, Command::Status, u"", false, false, u"-j"},
    {{u"--help", u"on"}, UsageError::ExtraArgument, Command::Help, u"", false, false, u""},
    // Any way of handing over a password, wherever it stands.
    {{u"on", u"alice", u"--password", u"x"}, UsageError::PasswordOption, Command::Help, u"",
     false, false, u""},
    {{u"on", u"alice", u"--password=x"}, UsageError::PasswordOption, Command::Help, u"", false,
     false, u""},
    {{u"on", u"alice", u"-p", u"x"}, UsageError::PasswordOption, Command::Help, u"", false,
     false, u""},
    {{u"on", u"alice", u"-px"}, UsageError::PasswordOption, Command::Help, u"", false, false,
     u""},
    {{u"on", u"alice", u"--pw", u"x"}, UsageError::PasswordOption, Command::Help, u"", false,
     false, u""},
    {{u"on", u"alice", u"/p:x"}, UsageError::PasswordOption, Command::Help, u"", false, false,
     u""},
    {{u"on", u"alice", u"-Password", u"x"}, UsageError::PasswordOption, Command::Help, u"",
     false, false, u""},
    {{u"on", u"alice", u"--secret=x"}, UsageError::PasswordOption, Command::Help, u"", false,
     false, u""},
    {{u"--password", u"x", u"on", u"alice"}, UsageError::PasswordOption, Command::Help, u"",
     false, false, u""},
    {{u"status", u"--pw"}, UsageError::PasswordOption, Command::Help, u"", false, false, u""},
    {{u"on", u"-pat", u"--", u"alice"}, UsageError::PasswordOption, Command::Help, u"", false,
     false, u""},
    {{u"on", u"--", u"-pat", u"--password"}, UsageError::ExtraArgument, Command::On, u"-pat",
     false, false, u""},
    // A password nobody knows, and the options that go with it only.
    {{u"on", u"kiosk", u"--new-password"}, UsageError::None, Command::On, u"kiosk", false, false,
     u""},
    {{u"on", u"--rotate", u"--create", u"kiosk", u"--NEW-PASSWORD", u"--json"}, UsageError::None,
     Command::On, u"kiosk", false, true, u""},
    {{u"check", u"kiosk", u"--new-password"}, UsageError::None, Command::Check, u"kiosk", false,
     false, u""},
    {{u"on", u"kiosk", u"--rotate"}, UsageError::NeedsNewPassword, Command::On, u"kiosk", false,
     false, u""},
    {{u"on", u"kiosk", u"--create", u"--json"}, UsageError::NeedsNewPassword, Command::On,
     u"kiosk", false, true, u""},
    {{u"on", u"kiosk", u"--", u"--new-password", u"--rotate"}, UsageError::ExtraArgument,
     Command::On, u"kiosk", false, false, u""},
    {{u"check", u"kiosk", u"--new-password", u"--with-password"},
     UsageError::TwoPasswordChecks, Command::Check, u"kiosk", false, false, u""},
    {{u"check", u"kiosk", u"--new-password", u"--rotate"}, UsageError::UnknownOption,
     Command::Check, u"kiosk", false, false, u"--rotate"},
    {{u"off", u"--new-password"}, UsageError::UnknownOption, Command::Off, u"", false, false,
     u"--new-password"},
    {{u"status", u"--create"}, UsageError::UnknownOption, Command::Status, u"", false, false,
     u"--create"},
};

TEST_F(CliTest, ParsesEveryCommandOptionAndErrorWithItsExitCode) {
  for (const auto& c : kParseCases) {
    // Borrowed pointers into the row's strings, which outlive the loop body. For the empty row the
    // count is 0 and data() may be null, so the parser has to look at the count before it reads an
    // argument.
    std::vector<const char16_t*> argv;
    std::string line;
    for (const auto& arg : c.args) {
      argv.push_back(arg.c_str());
      // Brackets keep empty arguments visible in the trace: a row with one empty string shows as
      // "[]", while the row with no arguments shows as nothing.
      line += "[" + Narrow(arg) + "]";
    }
    SCOPED_TRACE(line);
    const Arguments parsed = cli::ParseArguments(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(parsed.error, c.error);
    // After an error the parser may have stopped anywhere in the line, so what it had gathered by
    // then is not held to the table.
    if (c.error == UsageError::None) {
      EXPECT_EQ(parsed.command, c.command);
      EXPECT_EQ(Narrow(parsed.userName), Narrow(c.userName));
      EXPECT_EQ(parsed.afterLogoff, c.afterLogoff);
      EXPECT_EQ(parsed.json, c.json);
    }
    EXPECT_EQ(Narrow(parsed.offending), Narrow(c.offending));

    // The exit code, and a usage error touches nothing.
    mem::Reset();
    FakeConsole console;
    // Every parsed row is run, not just the errors. A valid "on", "off", "check" or "status" thus
    // runs against an empty platform, but its result is not checked here; the outcome and status
    // tests do that.
    const int code = cli::Run(parsed, Language::English, console.Io());
    if (c.error != UsageError::None) {
      EXPECT_EQ(code, cli::kExitUsage);
      // Stricter than AnyWrite(): not even a read may happen. A mistyped command line has to be
      // turned down before the registry, LSA or a logon is involved, and before the user is asked
      // for a password.
      EXPECT_TRUE(mem::Calls().empty()) << "a usage error reached the platform";
      EXPECT_EQ(console.passwordReads, 0);
      EXPECT_TRUE(console.out.empty());
      EXPECT_TRUE(Contains(console.err, u"Usage:")) << Narrow(console.err);
    } else if (c.command == Command::Help) {
      EXPECT_EQ(code, cli::kExitOk);
      EXPECT_TRUE(Contains(console.out, u"Usage:"));
      EXPECT_TRUE(mem::Calls().empty());
    }
  }
}

// The word may arrive as a stray argument, where a user thought the password belonged, or glued to
// an option. Both streams are searched together, so moving the message from one to the other does
// not get round the check.
TEST_F(CliTest, UsageErrorsNeverRepeatWhatMayBeAPassword) {
  const std::vector<std::vector<std::u16string>> lines = {
      {u"on", u"alice", u"hunter2"},      {u"on", u"alice", u"--password=hunter2"},
      {u"on", u"alice", u"-phunter2"},    {u"off", u"hunter2"},
      {u"status", u"--json", u"hunter2"}, {u"on", u"alice", u"/p:hunter2"},
  };
  for (const auto& line : lines) {
    FakeConsole console;
    EXPECT_EQ(RunLine(line, &console), cli::kExitUsage);
    EXPECT_FALSE(Contains(console.err + console.out, u"hunter2")) << Narrow(console.err);
  }
}

TEST_F(CliTest, UsageNamesTheVersionAndEveryCommandInBothLanguages) {
  for (Language language : {Language::English, Language::Chinese}) {
    cli::Text usage;
    cli::WriteUsage(language, &usage);
    const std::u16string text(usage.view());
    // The prefix stops after the major number, so a new minor number passes and a new major number
    // needs a change here.
    EXPECT_TRUE(Contains(text, u"velmora-cli 1.")) << Narrow(text);
    // These parts are typed by the user and so stay untranslated, which is why one list serves
    // both languages.
    for (const char16_t* part : {u"on ", u"off", u"status [--json]", u"--help", u"--after-logoff"}) {
      EXPECT_TRUE(Contains(text, part)) << Narrow(part);
    }
  }
}

// ---------------------------------------------------------------------------
// Outcomes

struct OutcomeCase {
  AutoLogonStatus status;
  // What a script sees. Several statuses share one code: switching on with a caveat and finding
  // nothing to do both count as success (0), so the caveat can be learned only from the text.
  int exitCode;
  std::u16string english;
};

TEST_F(CliTest, EachOutcomeHasItsExitCodeAndLine) {
  const std::vector<OutcomeCase> cases = {
      {AutoLogonStatus::EmptyUserName, 2, u"Note: the system user cannot be empty!"},
      {AutoLogonStatus::SwitchedOn, 0,
       u"Note: setting the system to log on automatically succeeded!"},
      {AutoLogonStatus::SwitchedOff, 0,
       u"Note: cancelling the system's automatic logon succeeded!"},
      {AutoLogonStatus::NeedsAdministrator, 3,
       u"Note: administrator rights are needed, please run as administrator!"},
      {AutoLogonStatus::SwitchOnFailed, 1,
       u"Note: setting the system to log on automatically failed!"},
      {AutoLogonStatus::SwitchOffFailed, 1,
       u"Note: cancelling the system's automatic logon failed!"},
      {AutoLogonStatus::UnsavableCharacter, 5,
       u"Note: the user name holds a character that cannot be saved!"},
      {AutoLogonStatus::WrongPassword, 4,
       u"Note: the user name or password is incorrect, nothing was changed!"},
      {AutoLogonStatus::SwitchedOnButNotice, 0,
       u"Note: set, but the logon notice will stop automatic logon!"},
      {AutoLogonStatus::SwitchedOnButPolicy, 0,
       u"Note: set, but a system policy will stop automatic logon!"},
      {AutoLogonStatus::AlreadyOn, 0,
       u"Note: automatic logon is already set as asked, nothing was changed!"},
      {AutoLogonStatus::AlreadyOff, 0,
       u"Note: automatic logon is already off, nothing was changed!"},
      {AutoLogonStatus::ReplaceRefused, 6,
       u"Note: automatic logon is on for another account, nothing was changed!"},
  };
  // A status added to the enumeration without a row here stops the test at this point, before the
  // loop could pass without having looked at it.
  ASSERT_EQ(cases.size(), autologon::kAutoLogonStatusCount);
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.english));
    EXPECT_EQ(cli::ExitCodeOf(c.status), c.exitCode);
    EXPECT_EQ(Narrow(StatusLine(c.status, Language::English)), Narrow(c.english));
    // In Chinese the line is the window's own status text.
    EXPECT_TRUE(StatusLine(c.status, Language::Chinese) ==
                autologon::StatusTextW(c.status));
  }
}

// A Windows language identifier keeps the primary language in its low ten bits and the region
// above them. 0x0804, 0x0404, 0x0c04 and 0x1004 all leave 4 after masking with 0x3ff, while 0x0409
// leaves 9. Comparing whole identifiers would miss regions; masking covers them. Zero, no known
// language, falls to English.
TEST_F(CliTest, ChineseForEveryChineseUiLanguageOnly) {
  const std::vector<std::pair<std::uint16_t, Language>> cases = {
      {0x0804, Language::Chinese}, {0x0404, Language::Chinese}, {0x0c04, Language::Chinese},
      {0x1004, Language::Chinese}, {0x0409, Language::English}, {0x0411, Language::English},
      {0x0407, Language::English}, {0x0000, Language::English},
  };
  for (const auto& [id, language] : cases) EXPECT_EQ(cli::LanguageOf(id), language) << id;
}

// The real actions behind "on" and "off", with their exit codes.
struct ActionCase {
  const char* name;
  std::vector<std::u16string> args;
  // A plain function pointer, so a row can use a lambda only if it captures nothing. It runs after
  // mem::Reset() and before the command, once per language.
  void (*setUp)();
  int exitCode;
  // The status whose line must be printed. It is rendered through StatusLine in the language of
  // the run, so the rows need no texts of their own.
  AutoLogonStatus status;
  bool endsOn;  // "AutoAdminLogon" is "1" in the 64-bit key afterwards
};

// An empty platform knows no accounts, and the first row shows that "on" then goes ahead. As soon
// as a row adds alice, the typed password is held against hers: one row gives her the password the
// console hands over, the next a different one, which must end in WrongPassword with nothing
// written.
const std::vector<ActionCase> kActionCases = {
    {"on", {u"on", u"alice"}, [] {}, 0, AutoLogonStatus::SwitchedOn, true},
    {"on with a known account",
     {u"on", u"alice"},
     [] { mem::AddAccount("TESTPC", "alice", u"s3cret-密码"); },
     0,
     AutoLogonStatus::SwitchedOn,
     true},
    {"on refused by Windows",
     {u"on", u"alice"},
     [] { mem::AddAccount("TESTPC", "alice", u"another"); },
     4,
     AutoLogonStatus::WrongPassword,
     false},
    {"on under a logon notice",
     {u"on", u"alice"},
     [] { mem::SetValue(mem::kHkeyLocalMachine, kPolicy, "LegalNoticeText", 1, Sz("Hi")); },
     0,
     AutoLogonStatus::SwitchedOnButNotice,
     true},
    {"on without rights",
     {u"on", u"alice"},
     [] {
       mem::SetValue(mem::kHkeyLocalMachine, kWinlogon, "Shell", 1, Sz("explorer.exe"));
       mem::SetKeyReadOnly(mem::kHkeyLocalMachine, kWinlogon);
     },
     3,
     AutoLogonStatus::NeedsAdministrator,
     false},
    {"on with an unsavable name", {u"on", u"\ud55c\uae00"}, [] {}, 5,
     AutoLogonStatus::UnsavableCharacter, false},
    {"on with an empty name part", {u"on", u"CORP\\"}, [] {}, 2, AutoLogonStatus::EmptyUserName,
     false},
    {"on when the LSA store fails",
     {u"on", u"alice"},
     [] { mem::FailEvery("LsaStoreSecret", platform::kErrorFileNotFound); },
     1,
     AutoLogonStatus::SwitchOnFailed,
     false},
    {"on when the text conversion fails",
     {u"on", u"alice"},
     [] { mem::FailConversions(platform::kErrorOutOfMemory); },
     1,
     AutoLogonStatus::SwitchOnFailed,
     false},
    {"off",
     {u"off"},
     [] { mem::SetValue(mem::kHkeyLocalMachine, kWinlogon, "AutoAdminLogon", 1, Sz("1")); },
     0,
     AutoLogonStatus::SwitchedOff,
     false},
    {"off when a delete fails",
     {u"off"},
     [] {
       // Gives "off" a value to delete, so that the failing RegDeleteValue is reached. Without
       // something to remove the command could answer that auto-logon is already off.
       mem::SetValue(mem::kHkeyLocalMachine, kWinlogon, "ForceAutoLogon", 1, Sz("1"));
       mem::FailEvery("RegDeleteValue", platform::kErrorInvalidParameter);
     },
     1,
     AutoLogonStatus::SwitchOffFailed,
     false},
    {"off without rights",
     {u"off"},
     [] {
       // The machine is on, so "off" has to write and meets the read-only key. The row expects
       // endsOn to be true because the refused command must leave this "1" in place.
       mem::SetValue(mem::kHkeyLocalMachine, kWinlogon, "AutoAdminLogon", 1, Sz("1"));
       mem::SetKeyReadOnly(mem::kHkeyLocalMachine, kWinlogon);
     },
     3,
     AutoLogonStatus::NeedsAdministrator,
     true},
};

// Each row runs once per language from a fresh platform. Without the reset and set-up inside the
// inner loop, the second language would start from what the first run left and could answer
// AlreadyOn or AlreadyOff.
TEST_F(CliTest, OnAndOffRunTheWindowsActionsWithTheirExitCodes) {
  for (const auto& c : kActionCases) {
    SCOPED_TRACE(c.name);
    for (Language language : {Language::English, Language::Chinese}) {
      mem::Reset();
      c.setUp();
      FakeConsole console;
      EXPECT_EQ(RunLine(c.args, &console, language), c.exitCode);
      const std::u16string line = std::u16string(StatusLine(c.status, language)) + u"\n";
      // Done goes to standard output, anything else to standard error; a
      // failure adds the step that failed (its own test checks that line).
      const std::u16string& said = c.exitCode == 0 ? console.out : console.err;
      // A failed step or missing rights adds a second line, so only the beginning is compared for
      // those two codes. For all other codes the stream has to hold the status line and nothing
      // else.
      const bool stepLine = c.exitCode == cli::kExitFailed || c.exitCode == cli::kExitNeedsAdministrator;
      EXPECT_EQ(Narrow(stepLine ? said.substr(0, line.size()) : said), Narrow(line));
      EXPECT_TRUE((c.exitCode == 0 ? console.err : console.out).empty());
      // The typed password must not be echoed by any outcome, successful or not, so both streams
      // are searched.
      EXPECT_FALSE(Contains(console.out + console.err, console.password));
      const auto value = mem::GetValue(mem::kHkeyLocalMachine, kWinlogon, "AutoAdminLogon");
      // An absent value counts as not on. The bytes are compared with their terminator, since that
      // is how Sz builds them.
      EXPECT_EQ(value.has_value() && value->data == Sz("1"), c.endsOn);
      if (c.exitCode == cli::kExitRefused || c.exitCode == cli::kExitUnsavable ||
          c.exitCode == cli::kExitUsage) {
        // Works because no row with one of these codes plants anything under the Winlogon key. A
        // new refusal row that needs a planted value there would trip this check although nothing
        // was written.
        EXPECT_TRUE(mem::ValueNames(mem::kHkeyLocalMachine, kWinlogon).empty())
            << "refused, yet something was written";
      }
      // Checked per run, so that a leaked key is reported with the row's name instead of at the
      // end of the test.
      EXPECT_EQ(mem::OpenKeyCount(), 0u);
    }
  }
}

// Follows one "on" to all the places it writes. "CORP\alice" is split at the backslash into domain
// and user name, --after-logoff becomes ForceAutoLogon = "1", and the password goes to the LSA
// secret. The registry value DefaultPassword must stay absent, since it would hold the password in
// clear text.
TEST_F(CliTest, OnStoresThePasswordReadFromTheConsoleInTheLsaStore) {
  FakeConsole console;
  ASSERT_EQ(RunLine({u"on", u"CORP\\alice", u"--after-logoff"}, &console), 0);
  EXPECT_EQ(console.passwordReads, 1);
  EXPECT_TRUE(mem::GetSecret(u"DefaultPassword") == console.password);
  EXPECT_EQ(ValueOf(kWinlogon, "DefaultDomainName"), Sz("CORP"));
  EXPECT_EQ(ValueOf(kWinlogon, "DefaultUserName"), Sz("alice"));
  EXPECT_EQ(ValueOf(kWinlogon, "ForceAutoLogon"), Sz("1"));
  EXPECT_FALSE(mem::GetValue(mem::kHkeyLocalMachine, kWinlogon, "DefaultPassword").has_value());
}

TEST_F(CliTest, OnWithoutAPasswordReadTouchesNothing) {
  FakeConsole console;
  console.givesPassword = false;
  EXPECT_EQ(RunLine({u"on", u"alice"}, &console), cli::kExitFailed);
  EXPECT_FALSE(mem::AnyWrite());
  EXPECT_TRUE(mem::ValueNames(mem::kHkeyLocalMachine, kWinlogon).empty());
}

// Both places that can hold a password are filled, the LSA secret and the clear-text registry
// value, and both must be gone afterwards. The user name stays, and no password is asked for.
TEST_F(CliTest, OffRemovesTheStoredPassword) {
  mem::SetSecret(u"DefaultPassword", u"old");
  mem::SetValue(mem::kHkeyLocalMachine, kWinlogon, "DefaultPassword", 1, Sz("old"));
  mem::SetValue(mem::kHkeyLocalMachine, kWinlogon, "DefaultUserName", 1, Sz("alice"));
  FakeConsole console;
  EXPECT_EQ(RunLine({u"off"}, &console), 0);
  EXPECT_EQ(console.passwordReads, 0);
  EXPECT_FALSE(mem::GetSecret(u"DefaultPassword").has_value());
  EXPECT_FALSE(mem::GetValue(mem::kHkeyLocalMachine, kWinlogon, "DefaultPassword").has_value());
  EXPECT_TRUE(mem::GetValue(mem::kHkeyLocalMachine, kWinlogon, "DefaultUserName").has_value());
}

// ---------------------------------------------------------------------------
// JSON

TEST_F(CliTest, JsonStringsArePureAsciiWithEveryEscape) {
  const std::vector<std::pair<std::u16string, std::string>> cases = {
      {u"", "\"\""},
      {u"alice", "\"alice\""},
      {u"a\"b\\c", "\"a\\\"b\\\\c\""},
      {u"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
      {std::u16string(u"\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
      {std::u16string(1, u'\0'), "\"\\u0000\""},
      {u"/", "\"/\""},
      {u"张三", "\"\\u5f20\\u4e09\""},
      {u"caf\u00e9", "\"caf\\u00e9\""},
      {u"\U0001F600", "\"\\ud83d\\ude00\""},
      {u"\uffff", "\"\\uffff\""},
  };
  for (const auto& [input, expected] : cases) {
    cli::Text out;
    cli::AppendJsonString(input, &out);
    EXPECT_EQ(Narrow(out.view()), expected);
    // With the output held to 0x20 through 0x7e, no console code page can alter it on its way to a
    // script.
    for (char16_t c : out.view()) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "byte " << int(c);
  }
}

AutoLogonState StateOf(bool on, const char16_t* user, const char16_t* domain) {
  AutoLogonState state;
  state[autologon::WinlogonValue::AutoAdminLogon].on = on;
  state[autologon::WinlogonValue::DefaultUserName].present = user != nullptr;
  if (user != nullptr) state[autologon::WinlogonValue::DefaultUserName].text.Assign(user);
  state[autologon::WinlogonValue::DefaultDomainName].present = domain != nullptr;
  if (domain != nullptr) state[autologon::WinlogonValue::DefaultDomainName].text.Assign(domain);
  return state;
}

std::string JsonOf(const AutoLogonState& state) {
  cli::Text out;
  cli::WriteStatusJson(state, &out);
  return Narrow(out.view());
}

// The keys from "passwordStored" on, when nothing beyond the registry was
// asked, with the warnings given; keys added later go after "lastSwitch".
std::string TailWith(const std::string& warnings) {
  return ",\"passwordStored\":null,\"passwordExpiresInDays\":null,\"winlogonChangedAt\":null,"
         "\"verified\":null,\"warnings\":[" +
         warnings +
         "],\"lastSwitch\":null,"
         "\"account\":{\"exists\":null,\"disabled\":null,\"locked\":null,\"expired\":null,"
         "\"passwordExpired\":null,\"denyLogOnLocally\":null}}\n";
}

TEST_F(CliTest, StatusJsonHasEveryKeyWithNullsForAbsentValues) {
  struct Case {
    const char* name;
    std::function<AutoLogonState()> state;
    std::string head;      // up to and with "blockers"
    std::string warnings;  // a count of start-ups is a warning, never a blocker
  };
  const Case cases[] = {
      {"off, nothing set", [] { return StateOf(false, nullptr, nullptr); },
       "{\"autoAdminLogon\":false,\"userName\":null,\"domainName\":null,"
       "\"forceAutoLogon\":false,\"autoLogonCount\":null,\"clearTextPassword\":false,"
       "\"legalNotice\":false,\"wow6432Node\":false,\"willLogOn\":false,\"blockers\":[]",
       ""},
      {"every value set, the name escaped, the largest count",
       [] {
         AutoLogonState state = StateOf(true, u"张\"三", u"");
         state[autologon::WinlogonValue::ForceAutoLogon].on = true;
         state[autologon::WinlogonValue::AutoLogonCount].present = true;
         state[autologon::WinlogonValue::AutoLogonCount].number = 4294967295u;
         state[autologon::WinlogonValue::DefaultPassword].present = true;
         state.legalNotice = true;
         state.wow6432Node = true;
         return state;
       },
       "{\"autoAdminLogon\":true,\"userName\":\"\\u5f20\\\"\\u4e09\",\"domainName\":\"\","
       "\"forceAutoLogon\":true,\"autoLogonCount\":4294967295,\"clearTextPassword\":true,"
       "\"legalNotice\":true,\"wow6432Node\":true,\"willLogOn\":false,\"blockers\":["
       "\"legal-notice\",\"clear-text-password\",\"wow6432node\"]",
       "\"logon-count\""},
      {"a count of zero",
       [] {
         AutoLogonState zero = StateOf(true, u"kiosk", u"LAB");
         zero[autologon::WinlogonValue::AutoLogonCount].present = true;
         zero[autologon::WinlogonValue::AutoLogonCount].number = 0;
         return zero;
       },
       "{\"autoAdminLogon\":true,\"userName\":\"kiosk\",\"domainName\":\"LAB\","
       "\"forceAutoLogon\":false,\"autoLogonCount\":0,\"clearTextPassword\":false,"
       "\"legalNotice\":false,\"wow6432Node\":false,\"willLogOn\":true,\"blockers\":[]",
       "\"logon-count\""},
      {"on with an empty name", [] { return StateOf(true, u"", nullptr); },
       "{\"autoAdminLogon\":true,\"userName\":\"\",\"domainName\":null,"
       "\"forceAutoLogon\":false,\"autoLogonCount\":null,\"clearTextPassword\":false,"
       "\"legalNotice\":false,\"wow6432Node\":false,\"willLogOn\":false,\"blockers\":["
       "\"no-user-name\"]",
       ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JsonOf(c.state()), c.head + TailWith(c.warnings)) << c.name;
  }
}

// Plants a string value. The text is stored as bytes, not converted, so Chinese names have to be
// turned into code page 936 first, as the callers do with Utf8ToCp936.
void Put(const std::string& path, const std::string& name, const std::string& text) {
  mem::SetValue(mem::kHkeyLocalMachine, path, name, platform::kRegSz, Sz(text));
}

// ---------------------------------------------------------------------------
// The whole truth: the secret, policies, the account's password, the
// Winlogon key's last write and status --verify, as one table of registry,
// LSA and account states against what status --json and the report say.

constexpr std::uint32_t kDay = 24 * 60 * 60;
// The digits at the end are plain ASCII on purpose of the search in StatusTellsTheWholeTruth: JSON
// would escape the Chinese character, so the whole secret would not be found there, but the tail
// would.
const std::u16string kStoredSecret = u"Stored-密-7331";

// Auto-logon on for kiosk on this computer, with a stored password.
void OnForKiosk() {
  // No DefaultDomainName is written, which makes kiosk an account of this computer. Rows about
  // other domains add that value after calling this.
  Put(kWinlogon, "AutoAdminLogon", "1");
  Put(kWinlogon, "DefaultUserName", "kiosk");
  mem::SetSecret(u"DefaultPassword", kStoredSecret);
}

// Plants a number with the type the reader expects. Put would store it as a string, and
// AutoLogonCount, for one, is not read from a string.
void SetDword(const std::string& path, const std::string& name, std::uint32_t value) {
  mem::SetValue(mem::kHkeyLocalMachine, path, name, platform::kRegDword, Dword(value));
}

// kiosk is a local account whose password has daysLeft days (and an hour)
// to live under the default 42-day maximum.
void KioskExpiresIn(std::int64_t daysLeft) {
  // The age handed over is 42 days less daysLeft less one hour. For 3 days left that is 39 days
  // minus an hour, 3366000 seconds, so 3 days and 1 hour remain and the report says 3. For -2 the
  // password ended 47 hours ago and -2 is expected, so the days are rounded down and not towards
  // zero. The sum is 64-bit and signed because daysLeft may be negative.
  mem::SetLocalUser("kiosk", static_cast<std::uint32_t>(42 * std::int64_t{kDay} -
                                                        daysLeft * kDay - 3600),
                    0);
}

// Blockers and warnings are compared as complete lists in order. The members are only looked for
// somewhere in the object, so a row names those that matter to it and leaves out the rest.
struct TruthCase {
  const char* name;
  void (*setUp)();
  // Adds --verify, the one form of "status" that may attempt a logon.
  bool verify;
  std::vector<std::string> blockers;
  std::vector<std::string> warnings;
  // Members the JSON object must hold, as "key":value.
  std::vector<std::string> members;
};

const std::vector<TruthCase> kTruthCases = {
    {"none: on, secret stored, nothing in the way", OnForKiosk, false, {}, {},
     {"\"userName\":\"kiosk\"", "\"willLogOn\":true", "\"passwordStored\":true",
      "\"passwordExpiresInDays\":null", "\"winlogonChangedAt\":\"2024-01-02T03:04:05Z\"",
      "\"verified\":null"}},
    {"an empty secret is a stored one",
     [] {
       OnForKiosk();
       mem::SetSecret(u"DefaultPassword", u"");
     },
     false, {}, {}, {"\"passwordStored\":true", "\"willLogOn\":true"}},
    {"no-password: on, no secret, no clear-text value",
     [] {
       Put(kWinlogon, "AutoAdminLogon", "1");
       Put(kWinlogon, "DefaultUserName", "kiosk");
     },
     false, {"no-password"}, {}, {"\"passwordStored\":false", "\"willLogOn\":false"}},
    {"no secret, but Winlogon falls back to a clear-text value",
     [] {
       Put(kWinlogon, "AutoAdminLogon", "1");
       Put(kWinlogon, "DefaultUserName", "kiosk");
       Put(kWinlogon, "DefaultPassword", "hunter2");
     },
     false, {"clear-text-password"}, {}, {"\"passwordStored\":false", "\"willLogOn\":true"}},
    {"no secret while off blocks nothing", [] { Put(kWinlogon, "DefaultUserName", "kiosk"); },
     false, {}, {}, {"\"passwordStored\":false", "\"autoAdminLogon\":false"}},
    {"passwordStored unknown without the rights to open the policy",
     [] {
       Put(kWinlogon, "AutoAdminLogon", "1");
       Put(kWinlogon, "DefaultUserName", "kiosk");
       // Being refused by LSA says nothing about whether a secret exists. The row expects null and
       // no blocker; treating the refusal as "no secret" would report no-password to every user
       // without administrator rights.
       mem::FailEvery("LsaOpen", platform::kErrorAccessDenied);
     },
     false, {}, {}, {"\"passwordStored\":null", "\"willLogOn\":true"}},
    {"passwordStored unknown when LSA answers something else",
     [] {
       OnForKiosk();
       mem::FailEvery("LsaSecretSize", platform::kErrorAccessDenied);
     },
     false, {}, {}, {"\"passwordStored\":null"}},
    {"eas-policy alone",
     [] {
       OnForKiosk();
       // One value directly under the key is enough to block. The next row puts a value in a
       // sub-key instead and expects nothing, so the reader must look at the key's own values and
       // not merely at whether the key exists.
       SetDword(kEasPolicies, "MinDevicePasswordLength", 4);
     },
     false, {"eas-policy"}, {}, {"\"willLogOn\":false", "\"legalNotice\":false"}},
    {"an EAS key with only a sub-key blocks nothing",
     [] {
       OnForKiosk();
       SetDword(std::string(kEasPolicies) + "\\Other", "Value", 1);
     },
     false, {}, {}, {"\"willLogOn\":true"}},
    {"password-sign-in-disabled by Disabled = 1",
     [] {
       OnForKiosk();
       SetDword(kPasswordProvider, "Disabled", 1);
     },
     false, {"password-sign-in-disabled"}, {}, {"\"willLogOn\":false"}},
    {"password-sign-in-disabled by the exclude policy, any case, among others",
     [] {
       OnForKiosk();
       // The provider that matters is second in the list, in upper case and behind a comma with
       // blanks around it. The reader has to split the list, trim the parts and compare without
       // regard to case.
       Put(kPolicy, "ExcludedCredentialProviders",
           "{8FD7E19C-3BF7-489B-A72C-846AB3678C96} , {60B78E88-EAD8-445C-9CFD-0B87F74EA6CD}");
     },
     false, {"password-sign-in-disabled"}, {}, {"\"willLogOn\":false"}},
    {"the exclude policy as REG_MULTI_SZ",
     [] {
       OnForKiosk();
       // The length is passed because the string constructor would otherwise stop at the first
       // NUL. Each braced identifier has 38 characters, so 38 + 1 + 38 + 2 makes 79, and the
       // literal's own terminator is the 80th byte.
       mem::SetValue(mem::kHkeyLocalMachine, kPolicy, "ExcludedCredentialProviders",
                     platform::kRegMultiSz,
                     std::string("{cb82ea12-9f71-446d-89e1-8d0924e1256e}\0"
                                 "{60b78e88-ead8-445c-9cfd-0b87f74ea6cd}\0\0",
                                 80));
     },
     false, {"password-sign-in-disabled"}, {}, {}},
    {"Disabled = 0, another provider excluded, or a CLSID one digit off block nothing",
     [] {
       OnForKiosk();
       SetDword(kPasswordProvider, "Disabled", 0);
       // Only the last digit differs from the identifier that blocks, so comparing a prefix would
       // fail this row.
       Put(kPolicy, "ExcludedCredentialProviders", "{60b78e88-ead8-445c-9cfd-0b87f74ea6ce}");
     },
     false, {}, {}, {"\"willLogOn\":true"}},
    {"passwordless-sign-in alone warns",
     [] {
       OnForKiosk();
       SetDword(kPasswordLess, "DevicePasswordLessBuildVersion", 2);
     },
     false, {}, {"passwordless-sign-in"}, {"\"willLogOn\":true"}},
    {"DevicePasswordLessBuildVersion 0 does not warn",
     [] {
       OnForKiosk();
       SetDword(kPasswordLess, "DevicePasswordLessBuildVersion", 0);
     },
     false, {}, {}, {}},
    {"password expires in 3 days",
     [] {
       OnForKiosk();
       KioskExpiresIn(3);
     },
     false, {}, {"password-expires-soon"}, {"\"passwordExpiresInDays\":3", "\"willLogOn\":true"}},
    {"password expires in 30 days", [] { OnForKiosk(); KioskExpiresIn(30); }, false, {}, {},
     {"\"passwordExpiresInDays\":30"}},
    {"password expires in 14 days still warns", [] { OnForKiosk(); KioskExpiresIn(14); }, false,
     {}, {"password-expires-soon"}, {"\"passwordExpiresInDays\":14"}},
    {"password expired 2 days ago",
     [] {
       OnForKiosk();
       // A password already past its end is reported with a negative number and falls under the
       // same warning as one about to end. It is no blocker here, because without --verify no
       // logon has confirmed it.
       KioskExpiresIn(-2);
     },
     false, {}, {"password-expires-soon"}, {"\"passwordExpiresInDays\":-2"}},
    {"password never expires (UF_DONT_EXPIRE_PASSWD)",
     [] {
       OnForKiosk();
       // At 400 days the password is far beyond the default maximum, so null can come only from
       // the flag on the account.
       mem::SetLocalUser("kiosk", 400 * kDay, platform::kUfDontExpirePasswd);
     },
     false, {}, {}, {"\"passwordExpiresInDays\":null"}},
    {"no maximum password age on this computer",
     [] {
       OnForKiosk();
       KioskExpiresIn(3);
       mem::SetMaxPasswordAge(platform::kTimeqForever);
     },
     false, {}, {}, {"\"passwordExpiresInDays\":null"}},
    {"this computer's name as the domain is a local account",
     [] {
       OnForKiosk();
       // Lower case on purpose of the comparison: the computer is TESTPC, and names of computers
       // are the same in any case. kiosk must still be looked up as a local account.
       Put(kWinlogon, "DefaultDomainName", "testpc");
       KioskExpiresIn(3);
     },
     false, {}, {"password-expires-soon"}, {"\"passwordExpiresInDays\":3"}},
    {"a domain account is not asked about",
     [] {
       OnForKiosk();
       Put(kWinlogon, "DefaultDomainName", "CORP");
       // A local kiosk with a password about to end is planted as a decoy. Asking this computer
       // about CORP's kiosk would find it and report 3 days for the wrong account.
       KioskExpiresIn(3);
     },
     false, {}, {}, {"\"passwordExpiresInDays\":null", "\"domainName\":\"CORP\""}},
    {"name@domain is not a local account",
     [] {
       OnForKiosk();
       Put(kWinlogon, "DefaultUserName", "kiosk@corp.example");
       // A local account with this very name is planted, 41 days into a 42-day maximum. Were the
       // name looked up locally, the row would get a number and a warning instead of null.
       mem::SetLocalUser("kiosk@corp.example", 41 * kDay, 0);
     },
     false, {}, {}, {"\"passwordExpiresInDays\":null"}},
    {"Chinese names under code page 1252 read exactly",
     [] {
       OnForKiosk();
       // The names are stored as code page 936 bytes while the system's ANSI code page is 1252.
       // The expected characters come out only if the reader decodes with 936 itself and does not
       // leave it to the system setting.
       mem::SetAnsiCodePage(1252);
       Put(kWinlogon, "DefaultUserName", Utf8ToCp936("张三"));
       Put(kWinlogon, "DefaultDomainName", Utf8ToCp936("研发部"));
     },
     false, {}, {},
     {"\"userName\":\"\\u5f20\\u4e09\"", "\"domainName\":\"\\u7814\\u53d1\\u90e8\""}},
    {"several together, in order",
     [] {
       Put(kWinlogon, "AutoAdminLogon", "1");
       Put(kWinlogon, "DefaultUserName", "kiosk");
       Put(kPolicy, "LegalNoticeCaption", "Notice");
       SetDword(kEasPolicies, "AllowSimpleDevicePassword", 0);
       SetDword(kPasswordProvider, "Disabled", 1);
       // Planted before the passwordless setting, yet expected last among the warnings. The order
       // of the lists is the program's own and does not follow the registry.
       SetDword(kWinlogon, "AutoLogonCount", 2);
       SetDword(kPasswordLess, "DevicePasswordLessBuildVersion", 2);
       KioskExpiresIn(1);
     },
     false,
     {"legal-notice", "eas-policy", "password-sign-in-disabled", "no-password"},
     {"passwordless-sign-in", "password-expires-soon", "logon-count"},
     {"\"willLogOn\":false", "\"passwordStored\":false", "\"passwordExpiresInDays\":1"}},

    // status --verify, one logon with the stored account and secret.
    {"verify: the stored password still works",
     [] {
       OnForKiosk();
       // With no stored domain the logon is checked on this computer, so the account has to be
       // added there.
       mem::AddAccount("TESTPC", "kiosk", kStoredSecret);
     },
     true, {}, {}, {"\"verified\":true", "\"willLogOn\":true"}},
    {"verify: the password was changed since it was stored",
     [] {
       OnForKiosk();
       mem::AddAccount("TESTPC", "kiosk", u"changed");
     },
     true, {"password-rejected"}, {}, {"\"verified\":false", "\"willLogOn\":false"}},
    {"verify in the stored domain",
     [] {
       OnForKiosk();
       Put(kWinlogon, "DefaultDomainName", "CORP");
       mem::AddAccount("CORP", "kiosk", kStoredSecret);
     },
     true, {}, {}, {"\"verified\":true"}},
    {"verify: a Microsoft account, checked in its own domain as switching on checks it",
     [] {
       OnForKiosk();
       Put(kWinlogon, "DefaultUserName", "dave@outlook.example");
       // The name is first tried as it stands and then, when refused, in the MicrosoftAccount
       // domain, where this account lives. Only the second attempt can succeed here.
       mem::AddAccount("MicrosoftAccount", "dave@outlook.example", kStoredSecret);
     },
     true, {}, {}, {"\"verified\":true", "\"willLogOn\":true"}},
    {"verify: a Microsoft account with a changed password is refused after both attempts",
     [] {
       OnForKiosk();
       Put(kWinlogon, "DefaultUserName", "dave@outlook.example");
       mem::AddAccount("MicrosoftAccount", "dave@outlook.example", u"changed");
     },
     true, {"password-rejected"}, {}, {"\"verified\":false", "\"willLogOn\":false"}},
    {"verify: 1331 account disabled",
     [] { OnForKiosk(); mem::SetLogonAnswer(1331); }, true, {"account-disabled"}, {},
     {"\"verified\":false"}},
    {"verify: 1909 account locked",
     [] { OnForKiosk(); mem::SetLogonAnswer(1909); }, true, {"account-locked"}, {},
     {"\"verified\":false"}},
    {"verify: 1330 password expired",
     [] { OnForKiosk(); mem::SetLogonAnswer(1330); }, true, {"password-expired"}, {},
     {"\"verified\":false"}},
    {"verify: 1907 password must change",
     [] { OnForKiosk(); mem::SetLogonAnswer(1907); }, true, {"password-expired"}, {},
     {"\"verified\":false"}},
    {"verify: 1793 account expired",
     [] { OnForKiosk(); mem::SetLogonAnswer(1793); }, true, {"account-expired"}, {},
     {"\"verified\":false"}},
    {"verify: 1385 logon type not granted",
     [] { OnForKiosk(); mem::SetLogonAnswer(1385); }, true, {"logon-not-granted"}, {},
     {"\"verified\":false"}},
    {"verify: 1327 with a blank password settles nothing",
     [] {
       OnForKiosk();
       // Windows by default keeps accounts with blank passwords to logons at the console, so this
       // refusal may come from that rule and not from a wrong password. The row therefore expects
       // neither true nor false.
       mem::SetSecret(u"DefaultPassword", u"");
       mem::SetLogonAnswer(platform::kErrorAccountRestriction);
     },
     true, {}, {}, {"\"verified\":null", "\"willLogOn\":true"}},
    {"verify: no logon server settles nothing",
     [] { OnForKiosk(); mem::SetLogonAnswer(1311); }, true, {}, {}, {"\"verified\":null"}},
    {"verify without a stored secret attempts no logon",
     [] {
       Put(kWinlogon, "AutoAdminLogon", "1");
       Put(kWinlogon, "DefaultUserName", "kiosk");
     },
     true, {"no-password"}, {}, {"\"verified\":null"}},
    {"verify without the rights to read the secret attempts no logon",
     [] {
       OnForKiosk();
       mem::FailEvery("LsaOpen", platform::kErrorAccessDenied);
     },
     true, {}, {}, {"\"verified\":null", "\"passwordStored\":null"}},
    {"verify with no user name attempts no logon",
     [] {
       Put(kWinlogon, "AutoAdminLogon", "1");
       // A secret alone does not make a logon possible. With no name there is nobody to check, so
       // verified stays null and the missing name is what gets reported.
       mem::SetSecret(u"DefaultPassword", kStoredSecret);
     },
     true, {"no-user-name"}, {}, {"\"verified\":null"}},

    // What undoes auto-logon behind the administrator's back: each alone,
    // then beside the blockers and warnings of before.
    {"restart-sign-on-token: restart sign-on's token where the password was",
     [] {
       OnForKiosk();
       mem::SetSecret(u"DefaultPassword", kRestartToken);
     },
     false, {"restart-sign-on-token"}, {},
     {"\"passwordStored\":false", "\"willLogOn\":false"}},
    {"restart-sign-on-token while off",
     [] {
       Put(kWinlogon, "DefaultUserName", "kiosk");
       mem::SetSecret(u"DefaultPassword", kRestartToken);
     },
     false, {"restart-sign-on-token"}, {},
     {"\"autoAdminLogon\":false", "\"passwordStored\":false"}},
    {"restart-sign-on-token beside a clear-text value, which the secret wins over",
     [] {
       OnForKiosk();
       mem::SetSecret(u"DefaultPassword", kRestartToken);
       Put(kWinlogon, "DefaultPassword", "hunter2");
     },
     false, {"restart-sign-on-token", "clear-text-password"}, {}, {"\"willLogOn\":false"}},
    {"a password that only contains the token's mark is a password",
     [] {
       OnForKiosk();
       mem::SetSecret(u"DefaultPassword", u"x_TBAL_y");
     },
     false, {}, {}, {"\"passwordStored\":true", "\"willLogOn\":true"}},
    {"verify over restart sign-on's token attempts no logon",
     [] {
       OnForKiosk();
       mem::SetSecret(u"DefaultPassword", kRestartToken);
       mem::AddAccount("TESTPC", "kiosk", kStoredSecret);
     },
     true, {"restart-sign-on-token"}, {}, {"\"verified\":null", "\"willLogOn\":false"}},
    {"assigned-access: a kiosk profile under AssignedAccessConfiguration",
     [] {
       OnForKiosk();
       Put(std::string(kAssignedAccess) + "\\Profiles\\{9A2A490F-10F6-4764-974A-43B19E722C23}",
           "Id", "{9A2A490F-10F6-4764-974A-43B19E722C23}");
     },
     false, {}, {"assigned-access"}, {"\"willLogOn\":true"}},
    {"assigned-access: a configuration the CSP stored",
     [] {
       OnForKiosk();
       Put(kAssignedAccessCsp, "Configuration", "<AssignedAccessConfiguration/>");
     },
     false, {}, {"assigned-access"}, {}},
    {"assigned-access while off",
     [] { Put(std::string(kAssignedAccess) + "\\Configs", "Id", "1"); }, false, {},
     {"assigned-access"}, {"\"autoAdminLogon\":false"}},
    {"empty kiosk keys configure nothing",
     [] {
       OnForKiosk();
       for (const char* path : {kAssignedAccess, kAssignedAccessCsp}) {
         platform::Key key{};
         ASSERT_EQ(platform::CreateKey(mem::kHkeyLocalMachine, path, 0,
                                       platform::kKeyWrite | platform::kKeyWow64_64Key, &key),
                   platform::kErrorSuccess);
         platform::CloseKey(key);
       }
     },
     false, {}, {}, {"\"willLogOn\":true"}},
    {"kiosk keys that hold only empty keys configure nothing",
     [] {
       OnForKiosk();
       for (const std::string& path :
            {std::string(kAssignedAccess) + "\\Profiles\\{9A2A490F-10F6-4764-974A-43B19E722C23}",
             std::string(kAssignedAccess) + "\\Configs\\{1}\\Account",
             std::string(kAssignedAccessCsp) + "\\Status"}) {
         platform::Key key{};
         ASSERT_EQ(platform::CreateKey(mem::kHkeyLocalMachine, path.c_str(), 0,
                                       platform::kKeyWrite | platform::kKeyWow64_64Key, &key),
                   platform::kErrorSuccess);
         platform::CloseKey(key);
       }
     },
     false, {}, {}, {"\"willLogOn\":true"}},
    {"the CSP's nodes empty, or only its status configured, configure nothing",
     [] {
       OnForKiosk();
       Put(kAssignedAccessCsp, "Configuration", "");
       Put(kAssignedAccessCsp, "KioskModeApp", "");
       SetDword(kAssignedAccessCsp, "StatusConfiguration", 1);
     },
     false, {}, {}, {"\"willLogOn\":true"}},
    {"assigned-access: the CSP's single-app kiosk",
     [] {
       OnForKiosk();
       Put(kAssignedAccessCsp, "KioskModeApp", "{\"Account\":\"kiosk\",\"AUMID\":\"x!App\"}");
     },
     false, {}, {"assigned-access"}, {}},
    {"preferred-tenant-domain: Entra's preferred tenant set",
     [] {
       OnForKiosk();
       Put(kTenantPolicy, "PreferredAadTenantDomainName", "contoso.example");
     },
     false, {}, {"preferred-tenant-domain"}, {"\"willLogOn\":true"}},
    {"an empty preferred tenant, or one of another type, warns of nothing",
     [] {
       OnForKiosk();
       Put(kTenantPolicy, "PreferredAadTenantDomainName", "");
       SetDword(kTenantPolicy, "PreferredAadTenantDomainNameOther", 1);
     },
     false, {}, {}, {}},
    {"every blocker and warning of this round beside those of before, in order",
     [] {
       Put(kWinlogon, "AutoAdminLogon", "1");
       Put(kWinlogon, "DefaultUserName", "kiosk");
       mem::SetSecret(u"DefaultPassword", kRestartToken);
       Put(kPolicy, "LegalNoticeCaption", "Notice");
       SetDword(kEasPolicies, "AllowSimpleDevicePassword", 0);
       SetDword(kWinlogon, "AutoLogonCount", 2);
       SetDword(kPasswordLess, "DevicePasswordLessBuildVersion", 2);
       Put(kAssignedAccessCsp, "Configuration", "<AssignedAccessConfiguration/>");
       Put(kTenantPolicy, "PreferredAadTenantDomainName", "contoso.example");
       KioskExpiresIn(1);
     },
     false, {"legal-notice", "eas-policy", "restart-sign-on-token"},
     {"passwordless-sign-in", "password-expires-soon", "logon-count", "assigned-access",
      "preferred-tenant-domain"},
     {"\"willLogOn\":false"}},
    {"restart-sign-on-token among the blockers and warnings of before, in order",
     [] {
       Put(kWinlogon, "AutoAdminLogon", "1");
       Put(kWinlogon, "DefaultUserName", "kiosk");
       mem::SetSecret(u"DefaultPassword", kRestartToken);
       Put(kPolicy, "LegalNoticeCaption", "Notice");
       SetDword(kEasPolicies, "AllowSimpleDevicePassword", 0);
       SetDword(kPasswordProvider, "Disabled", 1);
       SetDword(kWinlogon, "AutoLogonCount", 2);
       SetDword(kPasswordLess, "DevicePasswordLessBuildVersion", 2);
       Put(kWinlogon32, "DefaultUserName", "kiosk");
       KioskExpiresIn(1);
     },
     false,
     {"legal-notice", "eas-policy", "password-sign-in-disabled", "restart-sign-on-token",
      "wow6432node"},
     {"passwordless-sign-in", "password-expires-soon", "logon-count"},
     {"\"willLogOn\":false", "\"passwordStored\":false"}},
};

// Builds the exact piece of JSON, for example "blockers":["eas-policy","no-password"], or
// "blockers":[] for no names. The closing bracket is part of it, so a search for it fails when the
// output lists one name more.
std::string ArrayOf(const char* key, const std::vector<std::string>& names) {
  std::string json = std::string("\"") + key + "\":[";
  for (std::size_t i = 0; i < names.size(); ++i) {
    json += (i > 0 ? ",\"" : "\"") + names[i] + "\"";
  }
  return json + "]";
}

TEST_F(CliTest, StatusTellsTheWholeTruth) {
  for (const auto& c : kTruthCases) {
    SCOPED_TRACE(c.name);
    for (Language language : {Language::English, Language::Chinese}) {
      for (bool json : {true, false}) {
        mem::Reset();
        c.setUp();
        FakeConsole console;
        std::vector<std::u16string> line = {u"status"};
        if (json) line.push_back(u"--json");
        if (c.verify) line.push_back(u"--verify");
        RunLine(line, &console, language);
        EXPECT_TRUE(console.err.empty()) << Narrow(console.err);
        const std::string out = Narrow(console.out);
        // The secret never shows, in any form.
        EXPECT_FALSE(Contains(console.out, kStoredSecret)) << out;
        EXPECT_EQ(out.find("7331"), std::string::npos) << out;
        EXPECT_EQ(out.find("TBAL"), std::string::npos) << out;
        // One logon attempt with --verify at most, none without, but for a
        // second one in the Microsoft account domain after name@domain;
        // nothing written; every handle closed (TearDown).
        std::size_t attempts = 0;
        std::size_t principalAttempts = 0;
        std::size_t microsoftAttempts = 0;
        for (const auto& call : mem::Calls()) {
          if (call.op != "LogonUser") continue;
          if (call.name.rfind("MicrosoftAccount\\", 0) == 0) {
            ++microsoftAttempts;
          } else {
            ++attempts;
            if (call.arg1 == 1) ++principalAttempts;
          }
        }
        EXPECT_LE(attempts, c.verify ? 1u : 0u);
        EXPECT_LE(microsoftAttempts, principalAttempts);
        EXPECT_EQ(CountOf("RegSetValue") + CountOf("RegDeleteValue") + CountOf("LsaStoreSecret") +
                      CountOf("LsaDeleteSecret"),
                  0u);
        EXPECT_EQ(mem::OpenKeyCount(), 0u);
        EXPECT_EQ(mem::OpenLsaCount(), 0u);
        EXPECT_EQ(mem::OpenTokenCount(), 0u);
        if (json) {
          EXPECT_NE(out.find(ArrayOf("blockers", c.blockers)), std::string::npos) << out;
          EXPECT_NE(out.find(ArrayOf("warnings", c.warnings)), std::string::npos) << out;
          for (const auto& member : c.members) {
            EXPECT_NE(out.find(member), std::string::npos) << member << "\n" << out;
          }
          continue;
        }
        // The report lists blockers, then warnings, each on its line with
        // how to clear it.
        std::size_t last = 0;
        for (const auto* names : {&c.blockers, &c.warnings}) {
          for (const auto& name : *names) {
            const std::u16string heading = u"\n  " + Utf8ToUtf16(name) + u": ";
            const std::size_t at = console.out.find(heading);
            ASSERT_NE(at, std::u16string::npos) << name << "\n" << out;
            EXPECT_GT(at, last) << name << " out of order";
            last = at;
            const std::u16string text =
                console.out.substr(at + 1, console.out.find(u'\n', at + 1) - at - 1);
            EXPECT_TRUE(
                Contains(text, language == Language::English ? u"To clear" : u"清除"))
                << Narrow(text);
          }
        }
      }
    }
  }
}

TEST_F(CliTest, VerifyLogsOnOnceWithTheStoredAccountAndSecret) {
  OnForKiosk();
  Put(kWinlogon, "DefaultDomainName", "CORP");
  mem::AddAccount("CORP", "kiosk", kStoredSecret);
  AutoLogonState state;
  autologon::ReadAutoLogonState(&state);
  EXPECT_EQ(CountOf("LogonUser"), 0u) << "reading the state tried a logon";
  autologon::VerifyStoredPassword(&state);
  ASSERT_EQ(CountOf("LogonUser"), 1u);
  for (const auto& call : mem::Calls()) {
    if (call.op == "LogonUser") {
      EXPECT_EQ(call.name, "CORP\\kiosk");
    }
    // The secret is opened for reading only.
    if (call.op == "LsaOpen") {
      EXPECT_EQ(call.arg1, platform::kPolicyGetPrivateInformation);
    }
  }
  EXPECT_EQ(state.verified, autologon::Known::Yes);
  EXPECT_EQ(mem::OpenTokenCount(), 0u);

  // A plain name with no domain is checked on this computer, by its name as
  // switching on checks it; name@domain in its own domain.
  for (const auto& [user, account] : std::vector<std::pair<std::string, std::string>>{
           {"kiosk", "TESTPC\\kiosk"}, {"kiosk@corp.example", "kiosk@corp.example"}}) {
    mem::Reset();
    OnForKiosk();
    Put(kWinlogon, "DefaultUserName", user);
    autologon::ReadAutoLogonState(&state);
    autologon::VerifyStoredPassword(&state);
    for (const auto& call : mem::Calls()) {
      if (call.op == "LogonUser") {
        EXPECT_EQ(call.name, account);
      }
    }
  }
}

TEST_F(CliTest, WinlogonChangedAtIsTheKeysLastWrite) {
  // File times count 100-nanosecond steps from the start of 1601. The two moments lie a century
  // apart, so a reading that mixes them up cannot pass by accident.
  constexpr std::uint64_t kFirst = 125963423990000000ull;   // 2000-02-29T23:59:59Z
  constexpr std::uint64_t kSecond = 157520592000000000ull;  // 2100-03-01T12:00:00Z
  // The clock has to be set before the value is planted, because planting stamps the key with the
  // current time.
  mem::SetClock(kFirst);
  Put(kWinlogon, "AutoAdminLogon", "0");
  AutoLogonState state;
  autologon::ReadAutoLogonState(&state);
  ASSERT_TRUE(state.hasWinlogonChangedAt);
  EXPECT_EQ(state.winlogonChangedAt, kFirst);
  // A write through the platform moves it; a read does not.
  mem::SetClock(kSecond);
  autologon::ReadAutoLogonState(&state);
  EXPECT_EQ(state.winlogonChangedAt, kFirst);
  // The value is already "0" at this point. The expectation below relies on this direct call
  // writing to the key all the same and so moving its time.
  autologon::CancelAutoLogon();
  autologon::ReadAutoLogonState(&state);
  EXPECT_EQ(state.winlogonChangedAt, kSecond);
  FakeConsole console;
  RunLine({u"status", u"--json"}, &console);
  EXPECT_TRUE(Contains(console.out, u"\"winlogonChangedAt\":\"2100-03-01T12:00:00Z\""));
  // No key, no time.
  mem::Reset();
  autologon::ReadAutoLogonState(&state);
  // The state still carries the time from the earlier reads, so this also shows that the reader
  // clears the flag when the key is gone.
  EXPECT_FALSE(state.hasWinlogonChangedAt);
}

// The last switch read back from the Application log. Wine's event log
// reader is a stub, so the log is the platform double's: each case makes
// its switches, then something else may change the machine at a later time.
constexpr std::uint64_t kLater = 157520592000000000ull;  // 2100-03-01T12:00:00Z

void SwitchOnWithCli(const std::u16string& name) {
  FakeConsole console;
  console.password = kStoredSecret;
  ASSERT_EQ(RunLine({u"on", name}, &console), 0) << Narrow(console.err);
  mem::SetClock(kLater);
}

struct LastSwitchCase {
  const char* name;
  void (*setUp)();
  // The whole "lastSwitch" member; "null" when none.
  std::string lastSwitch;
  std::vector<std::string> blockers;
  std::vector<std::string> warnings;
  std::vector<std::u16string> english;  // in the text
  std::vector<std::u16string> chinese;
};

const std::string kOnRecord =
    "{\"at\":\"2024-01-02T03:04:05Z\",\"action\":\"on\",\"program\":\"velmora-cli\","
    "\"by\":\"TESTPC\\\\admin\",\"account\":\"CORP\\\\kiosk\"}";

const std::vector<LastSwitchCase> kLastSwitchCases = {
    {"nothing on the record", OnForKiosk, "null", {}, {},
     {u"Last switch on the record: none found (or the Application log cannot be read)."},
     {u"记录中的上一次切换：未找到（或无法读取应用程序日志）。"}},
    {"switched on, and still as it left it", [] { SwitchOnWithCli(u"CORP\\kiosk"); },
     kOnRecord, {}, {},
     {u"Last switch on the record: on, at 2024-01-02T03:04:05Z, by TESTPC\\admin with "
      u"velmora-cli, for CORP\\kiosk."},
     {u"记录中的上一次切换：开启，时间 2024-01-02T03:04:05Z，执行者 TESTPC\\admin，程序 "
      u"velmora-cli，账户 CORP\\kiosk。"}},
    {"switched on, then AutoAdminLogon set to 0 by something else",
     [] {
       SwitchOnWithCli(u"CORP\\kiosk");
       Put(kWinlogon, "AutoAdminLogon", "0");
     },
     kOnRecord, {}, {"changed-since-last-switch"},
     {u"Winlogon key last changed: 2100-03-01T12:00:00Z", u"  changed-since-last-switch: "},
     {u"Winlogon 键上次更改时间：2100-03-01T12:00:00Z", u"  changed-since-last-switch: "}},
    {"switched on, then another account written",
     [] {
       SwitchOnWithCli(u"CORP\\kiosk");
       Put(kWinlogon, "DefaultUserName", "mallory");
     },
     kOnRecord, {}, {"changed-since-last-switch"}, {}, {}},
    {"switched on, then the password deleted",
     [] {
       SwitchOnWithCli(u"CORP\\kiosk");
       ASSERT_EQ(autologon::DeletePasswordSecret(), platform::kErrorSuccess);
     },
     kOnRecord, {"no-password"}, {"changed-since-last-switch"}, {}, {}},
    {"switched on, then restart sign-on's token in the password's place, beside the warnings "
     "of before",
     [] {
       SwitchOnWithCli(u"CORP\\kiosk");
       mem::SetSecret(u"DefaultPassword", kRestartToken);
       SetDword(kWinlogon, "AutoLogonCount", 1);
       SetDword(kPasswordLess, "DevicePasswordLessBuildVersion", 2);
     },
     kOnRecord, {"restart-sign-on-token"},
     {"passwordless-sign-in", "logon-count", "changed-since-last-switch"}, {}, {}},
    {"switched on for a plain name, which the record pairs with this computer",
     [] { SwitchOnWithCli(u"kiosk"); },
     "{\"at\":\"2024-01-02T03:04:05Z\",\"action\":\"on\",\"program\":\"velmora-cli\","
     "\"by\":\"TESTPC\\\\admin\",\"account\":\"TESTPC\\\\kiosk\"}",
     {}, {}, {}, {}},
    {"switched off: the record names whose auto-logon it ended",
     [] {
       SwitchOnWithCli(u"CORP\\kiosk");
       FakeConsole console;
       ASSERT_EQ(RunLine({u"off"}, &console), 0);
     },
     "{\"at\":\"2100-03-01T12:00:00Z\",\"action\":\"off\",\"program\":\"velmora-cli\","
     "\"by\":\"TESTPC\\\\admin\",\"account\":\"CORP\\\\kiosk\"}",
     {}, {}, {u"Last switch on the record: off, at 2100-03-01T12:00:00Z"},
     {u"记录中的上一次切换：关闭，时间 2100-03-01T12:00:00Z"}},
    // A failed attempt changed nothing: its record is no switch.
    {"a failed switch on, from the window, alone: none on the record, no warning",
     [] {
       mem::FailEvery("LsaStoreSecret", platform::kErrorAccessDenied);
       autologon::RecordSwitchesAs(autologon::SwitchProgram::Window, true);
       autologon::ApplyAutoLogonW(u"CORP\\kiosk", kStoredSecret, false);
       mem::FailEvery("LsaStoreSecret", platform::kErrorSuccess);
       ASSERT_EQ(mem::ReportedEvents().back().eventId, autologon::kEventSwitchOnFailed);
     },
     "null", {}, {},
     {u"Last switch on the record: none found (or the Application log cannot be read)."}, {}},
    {"switched on, then a newer failed record (a switch that timed out on the lock): the "
     "switch that stands",
     [] {
       SwitchOnWithCli(u"CORP\\kiosk");
       mem::HoldSwitchLockElsewhere(true);
       FakeConsole console;
       console.password = kStoredSecret;
       EXPECT_NE(RunLine({u"on", u"CORP\\mallory"}, &console), 0);
       mem::HoldSwitchLockElsewhere(false);
       ASSERT_EQ(mem::ReportedEvents().back().eventId, autologon::kEventSwitchOnFailed);
     },
     kOnRecord, {}, {}, {u"Last switch on the record: on, at 2024-01-02T03:04:05Z"}, {}},
    {"the log cannot be read: no last switch and no warning",
     [] {
       SwitchOnWithCli(u"CORP\\kiosk");
       Put(kWinlogon, "AutoAdminLogon", "0");
       mem::SetApplicationLogAnswer(platform::kErrorCallNotImplemented);
     },
     "null", {}, {}, {}, {}},
    {"a password that cannot be asked about is no change",
     [] {
       SwitchOnWithCli(u"CORP\\kiosk");
       mem::FailEvery("LsaOpen", platform::kErrorAccessDenied);
     },
     kOnRecord, {}, {}, {}, {}},
};

TEST_F(CliTest, LastSwitchIsReadBackFromTheApplicationLogInThePlatformDoubleSinceWineReaderIsAStub) {
  for (const auto& c : kLastSwitchCases) {
    SCOPED_TRACE(c.name);
    mem::Reset();
    c.setUp();
    const std::size_t events = mem::ReportedEvents().size();
    FakeConsole json;
    RunLine({u"status", u"--json"}, &json);
    const std::string out = Narrow(json.out);
    EXPECT_NE(out.find(",\"lastSwitch\":" + c.lastSwitch + ","), std::string::npos) << out;
    EXPECT_NE(out.find(ArrayOf("blockers", c.blockers)), std::string::npos) << out;
    EXPECT_NE(out.find(ArrayOf("warnings", c.warnings)), std::string::npos) << out;
    EXPECT_EQ(mem::ReportedEvents().size(), events) << "status wrote an event";
    for (Language language : {Language::English, Language::Chinese}) {
      FakeConsole text;
      RunLine({u"status"}, &text, language);
      for (const auto& part : language == Language::English ? c.english : c.chinese) {
        EXPECT_TRUE(Contains(text.out, part)) << Narrow(part) << "\n" << Narrow(text.out);
      }
      EXPECT_EQ(text.out.find(u"TBAL"), std::u16string::npos);
    }
  }
}

TEST_F(CliTest, ReportTellsThePasswordFactsInBothLanguages) {
  OnForKiosk();
  KioskExpiresIn(3);
  // Differs from the stored secret, so --verify is refused and the report has to quote Windows'
  // error number. That also fills the list of blockers, while the 3 days left fill the list of
  // warnings, so both headings appear.
  mem::AddAccount("TESTPC", "kiosk", u"changed");
  const std::vector<std::pair<Language, std::vector<std::u16string>>> cases = {
      {Language::English,
       {u"\nPassword stored in LSA: yes\n", u"\nDays until the password expires: 3\n",
        u"\nStored password checked with one logon: refused (error 1326).\n",
        u"\nWinlogon key last changed: 2024-01-02T03:04:05Z\n", u"\nWhat stands in the way:\n",
        u"\nWhat may stand in the way:\n"}},
      {Language::Chinese,
       {u"\nLSA 中已存储密码：是\n",
        u"\n距密码过期的天数：3\n",
        u"被拒绝（错误 1326）。\n"}},
  };
  for (const auto& [language, lines] : cases) {
    // The platform is not reset between the languages. Status changes nothing, so the second run
    // meets the same state as the first.
    FakeConsole console;
    RunLine({u"status", u"--verify"}, &console, language);
    for (const auto& expected : lines) {
      EXPECT_TRUE(Contains(console.out, expected)) << Narrow(expected) << "\n"
                                                    << Narrow(console.out);
    }
  }
  // Unknown without rights, and --verify that could not try says so.
  mem::FailEvery("LsaOpen", platform::kErrorAccessDenied);
  FakeConsole console;
  RunLine({u"status", u"--verify"}, &console);
  EXPECT_TRUE(Contains(console.out,
                       u"\nPassword stored in LSA: unknown (needs administrator rights)\n"));
  EXPECT_TRUE(Contains(console.out, u"\nThe stored password could not be checked"));
}

// ---------------------------------------------------------------------------
// Human status

std::u16string ReportOf(const AutoLogonState& state, Language language) {
  cli::Text out;
  cli::WriteStatusReport(state, language, &out);
  return std::u16string(out.view());
}

// Only the first line is compared, the one most people read. A stored domain is put before a plain
// name, an empty one adds no backslash, and a name of the form name@domain is shown alone even
// when CORP is stored. Once something blocks, the line no longer names anybody.
TEST_F(CliTest, StatusSaysWhetherAndAsWhomTheNextStartUpLogsOn) {
  struct Case {
    AutoLogonState state;
    Language language;
    std::u16string firstLine;
  };
  std::vector<Case> cases;
  // Added one by one: a braced list would have to copy every AutoLogonState into the vector, while
  // these are moved in.
  cases.push_back({StateOf(true, u"alice", u"CORP"), Language::English,
                   u"Auto-logon is on: the next start-up logs on as CORP\\alice.\n"});
  cases.push_back({StateOf(true, u"alice", u""), Language::English,
                   u"Auto-logon is on: the next start-up logs on as alice.\n"});
  cases.push_back({StateOf(true, u"alice@corp.example", u"CORP"), Language::English,
                   u"Auto-logon is on: the next start-up logs on as alice@corp.example.\n"});
  cases.push_back({StateOf(true, u"alice", u"CORP"), Language::Chinese,
                   u"自动登录：已开启，下次启"
                   u"动将以此账户登录：CORP\\alice。\n"});
  cases.push_back({StateOf(false, u"alice", u"CORP"), Language::English,
                   u"Auto-logon is off: the next start-up shows the logon screen.\n"});
  cases.push_back({StateOf(true, nullptr, nullptr), Language::English,
                   u"Auto-logon is on, but the next start-up will not log anyone on.\n"});
  AutoLogonState notice = StateOf(true, u"alice", nullptr);
  notice.legalNotice = true;
  cases.push_back({std::move(notice), Language::English,
                   u"Auto-logon is on, but the next start-up will not log anyone on.\n"});
  for (const auto& c : cases) {
    const std::u16string report = ReportOf(c.state, c.language);
    // Keeps the line end in the comparison. If the report had none, npos + 1 would wrap to 0 and
    // the comparison would run against an empty string and fail.
    EXPECT_EQ(Narrow(report.substr(0, report.find(u'\n') + 1)), Narrow(c.firstLine));
  }
}

TEST_F(CliTest, StatusGivesEachBlockerALineOnHowToClearIt) {
  AutoLogonState state = StateOf(true, nullptr, nullptr);
  state.legalNotice = true;
  state[autologon::WinlogonValue::AutoLogonCount].present = true;
  state[autologon::WinlogonValue::AutoLogonCount].number = 2;
  state[autologon::WinlogonValue::DefaultPassword].present = true;
  state.wow6432Node = true;
  for (Language language : {Language::English, Language::Chinese}) {
    const std::u16string report = ReportOf(state, language);
    for (const char16_t* line :
         {u"\n  legal-notice: ", u"\n  no-user-name: ", u"\n  logon-count: ",
          u"\n  clear-text-password: ", u"\n  wow6432node: "}) {
      const std::size_t at = report.find(line);
      ASSERT_NE(at, std::u16string::npos) << Narrow(line) << "\n" << Narrow(report);
      // One line each, that says what to do.
      const std::u16string text = report.substr(at + 1, report.find(u'\n', at + 1) - at - 1);
      EXPECT_TRUE(Contains(text, language == Language::English ? u"To clear" : u"清除"))
          << Narrow(text);
    }
    EXPECT_TRUE(Contains(report, u"(AutoLogonCount)") || Contains(report, u"AutoLogonCount）"))
        << Narrow(report);
  }
  EXPECT_TRUE(Contains(ReportOf(StateOf(true, u"a", nullptr), Language::English),
                       u"Nothing stands in the way.\n"));
}

// ---------------------------------------------------------------------------
// Bytes in and out

// Standard input as a script pipes it, through "on" to the secret the LSA
// store holds; a refusal exits 2 before the registry is touched.
TEST_F(CliTest, PipedBytesReachTheLsaStoreAsThePasswordOrAreRefused) {
  const std::u16string kRefused = u"<refused>";
  struct Case {
    const char* name;
    std::string bytes;
    std::u16string secret;  // kRefused: exit 2, nothing touched
    std::vector<std::string> writes = {};  // when given, the writes of a pipe, in place of bytes
  };
  const std::string utf16le("\xFF\xFEp\0w\0\x06\x5c\r\0\n\0next\0", 14);
  const std::string utf16be("\xFE\xFF\0p\0w\x5c\x06\0\n", 10);
  const std::vector<Case> cases = {
      {"UTF-8", "pw-\xE5\xAF\x86\xE7\xA0\x81\n", u"pw-密码"},
      {"UTF-8 with a byte order mark", "\xEF\xBB\xBFpw\r\n", u"pw"},
      {"CR LF", "pw\r\nsecond line\r\n", u"pw"},
      {"LF", "pw\nsecond", u"pw"},
      {"CR alone ends the line", "pw\rrest\n", u"pw"},
      {"no line end", "pw", u"pw"},
      {"blanks kept", " pw \t\n", u" pw \t"},
      {"code page 936", "\xC3\xDC\xC2\xEB\r\n", u"密码"},
      {"UTF-16LE with a byte order mark", utf16le, u"pw将"},
      {"UTF-16BE with a byte order mark", utf16be, u"pw将"},
      {"UTF-16 with a NUL inside the line", std::string("\xFF\xFEp\0\0\0w\0\n\0", 10), kRefused},
      {"UTF-16 cut in the middle of a character", std::string("\xFF\xFEp\0w", 5), kRefused},
      {"a NUL inside the line", std::string("p\0w\n", 4), kRefused},
      {"a NUL after the line is not looked at", std::string("pw\n\0", 4), u"pw"},
      {"empty input", "", kRefused},
      {"a byte order mark alone", "\xEF\xBB\xBF", kRefused},
      {"a lone line end is a blank password", "\n", u""},
      {"a lone CR LF is one too", "\r\n", u""},
      {"at the length limit", std::string(cli::kMaxPasswordBytes, 'x') + "\n",
       std::u16string(cli::kMaxPasswordBytes, u'x')},
      {"one byte over the length limit", std::string(cli::kMaxPasswordBytes + 1, 'x') + "\n",
       kRefused},
      {"a code page 936 lead byte with no trail byte", "pw\xC3\n", kRefused},
      // Not UTF-8, so read in the console's code page (936 here), never as
      // UTF-8 with a stand-in character.
      {"an overlong form", "pw\xC0\xAF\n", u"pw\u8721"},
      {"an overlong NUL", "pw\xC0\x80\n", u"pw\u7EAE"},
      {"a lone surrogate", "pw\xED\xA0\x80\n", u"pw\u980E\u20AC"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80\n", u"\u9B6B\u20AC\u20AC"},
      {"an overlong form the code page cannot read either", "pw\xC0\xAF\xFF\n", kRefused},
      // A writer's zero-length write reads as zero bytes: the input goes on.
      {"a zero-length write between two parts of the line", "", u"pw", {"p", "", "w\n"}},
      {"a zero-length write before anything", "", u"pw", {"", "pw\n"}},
      {"a zero-length write after a byte order mark alone", "", u"pw",
       {"\xEF\xBB\xBF", "", "pw\n"}},
      {"zero-length writes only", "", kRefused, {"", "", ""}},
      {"the line in many writes", "", u"pw-\u5BC6", {"p", "w", "-", "\xE5", "\xAF", "\x86", "\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mem::Reset();
    FakeConsole console;
    console.piped = c.bytes;
    console.writes = c.writes;
    const int code = RunLine({u"on", u"alice"}, &console);
    if (c.secret == kRefused) {
      EXPECT_EQ(code, 2);
      EXPECT_FALSE(mem::AnyWrite()) << "a refused input touched the registry or LSA";
      for (const auto& call : mem::Calls()) {
        EXPECT_TRUE(call.op.rfind("Reg", 0) != 0) << "read the registry: " << mem::Describe(call);
      }
      EXPECT_TRUE(Contains(console.err, u"pipe the password")) << Narrow(console.err);
      EXPECT_TRUE(Contains(console.err, u"Nothing was changed.")) << Narrow(console.err);
      EXPECT_TRUE(console.out.empty());
    } else {
      EXPECT_EQ(code, 0) << Narrow(console.err);
      const auto secret = mem::GetSecret(u"DefaultPassword");
      ASSERT_TRUE(secret.has_value());
      EXPECT_EQ(Narrow(*secret), Narrow(c.secret));
      EXPECT_EQ(ValueOf(kWinlogon, "AutoAdminLogon"), Sz("1"));
    }
  }
}

// The message says what to pipe, in both languages, and that nothing changed.
TEST_F(CliTest, RefusedInputSaysWhatToPipe) {
  for (Language language : {Language::English, Language::Chinese}) {
    for (const std::string& bytes : {std::string(), std::string("p\0w\n", 4)}) {
      mem::Reset();
      FakeConsole console;
      console.piped = bytes;
      EXPECT_EQ(RunLine({u"on", u"alice"}, &console, language), 2);
      EXPECT_TRUE(Contains(console.err, language == Language::English ? u"\"\\n\"" : u"（\"\\n\"）"))
          << Narrow(console.err);
      EXPECT_TRUE(Contains(console.err, language == Language::English
                                            ? u"Nothing was changed."
                                            : u"未做更改"))
          << Narrow(console.err);
      EXPECT_FALSE(mem::AnyWrite());
    }
  }
}

// A failed switch tells an administrator which step failed and Windows'
// text for the error, with its number.
TEST_F(CliTest, AFailedSwitchNamesTheStepAndWindowsError) {
  // The english and chinese texts are all that follows the status line on standard error, so an
  // extra or missing line fails. The fault is set up after a reset and before the command runs.
  struct Case {
    const char* name;
    std::function<void()> fault;
    std::vector<std::u16string> line;
    int code;
    std::u16string english;
    std::u16string chinese;
    bool writesNothing = false;
  };
  const std::u16string anotherSwitch =
      u"velmora-cli: another switch on or off is running (it held the switch lock for 10 "
      u"seconds); nothing was changed. Try again when it has ended.\n";
  const std::u16string anotherSwitchChinese =
      u"velmora-cli：另一个开启或取消自动登录的操作正在进行"
      u"（切换锁被占用了 10 秒），未做更改。请待其结束后重试。\n";
  // Once the new password is stored, every later write and the roll-back
  // are refused.
  const auto refuseAfterStoring = [] {
    // The hook runs on every platform call and does nothing until the secret exists. From then on
    // registry writes and the deletion of the secret fail. "On" has stored the password by that
    // time and is about to write AutoAdminLogon = 1, so it cannot finish and cannot take the
    // password back either, which is the state the user has to be told about.
    mem::OnEveryCall([] {
      if (!mem::GetSecret(u"DefaultPassword")) return;
      mem::FailEvery("RegSetValue", 31);
      mem::FailEvery("LsaDeleteSecret", platform::kErrorAccessDenied);
    });
  };
  // Together the rows show the order of the steps in "on": the lock comes first, then
  // AutoAdminLogon is set to 0, later the password is stored, and AutoAdminLogon = 1 follows. A
  // step moved elsewhere changes which one is named in these messages.
  const std::vector<Case> cases = {
      {"another switch holds the lock: on", [] { mem::HoldSwitchLockElsewhere(true); },
       {u"on", u"alice"}, 1, anotherSwitch, anotherSwitchChinese, true},
      // A machine that is on: off has something to change, so it waits.
      {"another switch holds the lock: off",
       [] {
         mem::SetValue(mem::kHkeyLocalMachine, kWinlogon, "AutoAdminLogon", 1, Sz("1"));
         mem::HoldSwitchLockElsewhere(true);
       },
       {u"off"}, 1, anotherSwitch, anotherSwitchChinese, true},
      {"a refused roll-back", refuseAfterStoring, {u"on", u"alice"}, 1,
       u"velmora-cli: writing AutoAdminLogon = 1: Windows error (31)\n"
       u"velmora-cli: the new password is still stored in LSA (deleting it was refused); "
       u"`velmora-cli off` removes it.\n",
       u"velmora-cli：写入 AutoAdminLogon = 1：Windows 错误 (31)\n"
       u"velmora-cli：新密码仍存储在 LSA 中（删除被拒绝），"
       u"运行 `velmora-cli off` 可将其删除。\n"},
      {"the LSA store as Wine answers",
       [] { mem::FailEvery("LsaStoreSecret", platform::kErrorFileNotFound); },
       {u"on", u"alice"}, 1,
       u"velmora-cli: storing the password in LSA: The system cannot find the file specified. (2)\n",
       u"velmora-cli：将密码存入 LSA："
       u"系统找不到指定的文件。 (2)\n"},
      {"no rights", [] { mem::SetKeyReadOnly(mem::kHkeyLocalMachine, kWinlogon); },
       {u"on", u"alice"}, 3, u"velmora-cli: writing AutoAdminLogon = 0: Access is denied. (5)\n",
       u"velmora-cli：写入 AutoAdminLogon = 0：拒绝访问。 (5)\n"},
      {"an error Windows has no text for",
       [] {
         // Off with a password stored: "off" has something to remove.
         mem::SetSecret(u"DefaultPassword", u"old");
         // An error number without a text has to fall back to the bare number, in the same place
         // where the other rows show Windows' sentence.
         mem::FailEvery("LsaDeleteSecret", 31);
       },
       {u"off"}, 1,
       u"velmora-cli: deleting the password from LSA: Windows error (31)\n",
       u"velmora-cli：从 LSA 删除密码：Windows 错误 (31)\n"},
  };
  for (const auto& c : cases) {
    for (Language language : {Language::English, Language::Chinese}) {
      SCOPED_TRACE(c.name);
      mem::Reset();
      c.fault();
      FakeConsole console;
      EXPECT_EQ(RunLine(c.line, &console, language), c.code);
      const std::u16string& wanted = language == Language::English ? c.english : c.chinese;
      // The status line first, then the step.
      const std::size_t firstEnd = console.err.find(u'\n');
      ASSERT_NE(firstEnd, std::u16string::npos);
      // Everything after the first line is compared at once, so the messages for the step and for
      // the roll-back are checked in their order too.
      EXPECT_EQ(Narrow(console.err.substr(firstEnd + 1)), Narrow(wanted));
      EXPECT_TRUE(console.out.empty());
      // Set for the two rows in which another switch holds the lock. The lock has to be asked for
      // before the first change, or two switches could mix their writes.
      if (c.writesNothing) {
        for (const auto& call : mem::StoreCalls()) {
          EXPECT_TRUE(call.op != "RegSetValue" && call.op != "RegDeleteValue" &&
                      call.op != "LsaStoreSecret" && call.op != "LsaDeleteSecret")
              << mem::Describe(call);
        }
      }
    }
  }
  // Success and a refusal add no such line.
  mem::Reset();
  FakeConsole ok;
  EXPECT_EQ(RunLine({u"on", u"alice"}, &ok), 0);
  // The whole output is compared, so a success that also printed a step line would fail.
  EXPECT_EQ(Narrow(ok.out), "Note: setting the system to log on automatically succeeded!\n");
}

// A plain name refused while DefaultDomainName names another domain: the
// hint to name the local account.
TEST_F(CliTest, APlainNameRefusedInAForeignDomainGetsTheDotHint) {
  // A plain name is checked in the domain that DefaultDomainName names. With OLD stored, alice of
  // this computer is refused although the password is right, and the message should point to
  // ".\alice". The hint would mislead when the stored domain is this computer, a dot or absent,
  // and when the user typed a domain.
  struct Case {
    const char* name;
    const char* domain;  // DefaultDomainName, or null
    std::u16string user;
    bool hint;
  };
  const std::vector<Case> cases = {
      {"foreign domain", "OLD", u"alice", true},
      {"this computer, in other case", "testpc", u"alice", false},
      {"dot", ".", u"alice", false},
      {"none", nullptr, u"alice", false},
      {"a typed domain", "OLD", u"CORP\\alice", false},
      {"name@domain", "OLD", u"alice@corp.example", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mem::Reset();
    // Null leaves the value out altogether, which is another case than an empty domain.
    if (c.domain) Put(kWinlogon, "DefaultDomainName", c.domain);
    mem::AddAccount("TESTPC", "alice", u"right");
    FakeConsole console;
    // Right for this computer's alice: refused only where checked elsewhere.
    console.password = c.hint ? u"right" : u"wrong";
    EXPECT_EQ(RunLine({u"on", c.user}, &console), 4);
    const std::u16string hint = u"use .\\" + c.user + u"\n";
    // Compared in both directions: the hint has to appear in the foreign-domain row and must be
    // missing from all others.
    EXPECT_EQ(Contains(console.err, hint), c.hint) << Narrow(console.err);
    EXPECT_EQ(Contains(console.err, u"DefaultDomainName is \"OLD\""), c.hint);
    // In the hint row this word is the typed password. It also means that the message cannot use
    // words such as "rights" without failing here.
    EXPECT_FALSE(Contains(console.err, u"right"));
  }
}

// The in-memory platform converts as Windows does: the shipped program's
// texts and the piped password pass through it in every native test. The
// same cases run against the real calls under Wine (tests/wine).
}  // namespace
