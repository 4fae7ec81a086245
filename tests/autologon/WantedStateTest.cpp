// "check", and "on" and "off" that write only what differs, against one
// table of starting machines; the secret compared in memory; the count and
// the replacement guard.
#include "support/FakeConsole.h"
#include "support/MemoryPlatform.h"
#include "support/Text.h"
#include "support/Winlogon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace mem = platform::memory;
using cli::Language;
using testing_support::Contains;
using testing_support::kWinlogon;
using testing_support::kWinlogon32;
using testing_support::Narrow;
using testing_support::Dword;
using platform::memory::CountOf;
using testing_support::Sz;

const std::u16string kPassword = u"s3cret-密码";

using Console = testing_support::FakeConsole;

int Cli(const std::vector<std::u16string>& args, Console* console) {
  return testing_support::RunLine(args, console);
}

void Put(const std::string& path, const std::string& name, const std::string& text) {
  mem::SetValue(mem::kHkeyLocalMachine, path, name, platform::kRegSz, Sz(text));
}

std::string ValueOf(const std::string& name) {
  const auto value = mem::GetValue(mem::kHkeyLocalMachine, kWinlogon, name);
  return value ? value->data : "<absent>";
}

// Anything that changes the machine or counts towards a lockout.
std::vector<std::string> Writes() {
  std::vector<std::string> writes;
  for (const auto& call : mem::Calls()) {
    if (call.op == "RegSetValue" || call.op == "RegDeleteValue" || call.op == "RegCreateKey" ||
        call.op == "LsaStoreSecret" || call.op == "LsaDeleteSecret" || call.op == "LogonUser") {
      writes.push_back(call.op + " " + call.name);
    }
  }
  return writes;
}

std::string ArrayOf(const char* key, const std::vector<std::string>& names) {
  std::string text = std::string("\"") + key + "\":[";
  for (std::size_t i = 0; i < names.size(); ++i) {
    text += (i > 0 ? ",\"" : "\"") + names[i] + "\"";
  }
  return text + "]";
}

// The account the table asks for, as it is on.
void OnForAlice() {
  Put(kWinlogon, "AutoAdminLogon", "1");
  Put(kWinlogon, "DefaultUserName", "alice");
  Put(kWinlogon, "DefaultDomainName", "CORP");
  mem::SetSecret(u"DefaultPassword", kPassword);
}

struct Start {
  const char* name;
  std::function<void()> setUp;
  std::vector<std::u16string> options;  // given to check and on alike
  int checkExit;
  std::vector<std::string> differing;            // check
  std::vector<std::string> differingWithPassword;  // check --with-password
  bool onChanges;
  bool offChanges;
};

const std::vector<Start>& Starts() {
  static const std::vector<Start> starts = {
      {"off", [] {}, {}, 1,
       {"autoAdminLogon", "userName", "domainName", "passwordStored"},
       {"autoAdminLogon", "userName", "domainName", "passwordStored", "password"}, true, false},
      {"on for NAME", OnForAlice, {}, 0, {}, {}, false, true},
      {"on for NAME written in other case",
       [] {
         OnForAlice();
         Put(kWinlogon, "DefaultUserName", "ALICE");
         Put(kWinlogon, "DefaultDomainName", "corp");
       },
       {}, 0, {}, {}, false, true},
      {"on for another account",
       [] {
         OnForAlice();
         Put(kWinlogon, "DefaultUserName", "bob");
         mem::SetSecret(u"DefaultPassword", u"bob's");
       },
       {}, 1, {"userName"}, {"userName", "password"}, true, true},
      {"on for NAME in another domain",
       [] {
         OnForAlice();
         Put(kWinlogon, "DefaultDomainName", "LAB");
       },
       {}, 1, {"domainName"}, {"domainName"}, true, true},
      {"on for NAME with another password",
       [] {
         OnForAlice();
         mem::SetSecret(u"DefaultPassword", u"old password");
       },
       {}, 0, {}, {"password"}, true, true},
      {"on for NAME with a clear-text value",
       [] {
         OnForAlice();
         Put(kWinlogon, "DefaultPassword", "clear");
       },
       {}, 1, {"clearTextPassword"}, {"clearTextPassword"}, true, true},
      {"on for NAME with a clear-text value in the 32-bit view",
       [] {
         OnForAlice();
         Put(kWinlogon32, "DefaultPassword", "clear");
       },
       {}, 1, {"wow6432Node"}, {"wow6432Node"}, true, true},
      {"on for NAME with a count left",
       [] {
         OnForAlice();
         mem::SetValue(mem::kHkeyLocalMachine, kWinlogon, "AutoLogonCount", platform::kRegDword,
                       Dword(3));
       },
       {}, 1, {"autoLogonCount"}, {"autoLogonCount"}, true, true},
      {"on for NAME with the count asked for",
       [] {
         OnForAlice();
         mem::SetValue(mem::kHkeyLocalMachine, kWinlogon, "AutoLogonCount", platform::kRegDword,
                       Dword(3));
       },
       {u"--count", u"3"}, 0, {}, {}, false, true},
      {"on for NAME without the count asked for", OnForAlice, {u"--count", u"3"}, 1,
       {"autoLogonCount"}, {"autoLogonCount"}, true, true},
      {"on for NAME with ForceAutoLogon different",
       [] {
         OnForAlice();
         Put(kWinlogon, "ForceAutoLogon", "1");
       },
       {}, 1, {"forceAutoLogon"}, {"forceAutoLogon"}, true, true},
      {"on for NAME with ForceAutoLogon asked for",
       [] {
         OnForAlice();
         Put(kWinlogon, "ForceAutoLogon", "1");
       },
       {u"--after-logoff"}, 0, {}, {}, false, true},
      {"on for NAME without a password stored",
       [] {
         Put(kWinlogon, "AutoAdminLogon", "1");
         Put(kWinlogon, "DefaultUserName", "alice");
         Put(kWinlogon, "DefaultDomainName", "CORP");
       },
       {}, 1, {"passwordStored"}, {"passwordStored", "password"}, true, true},
      {"on for NAME, with restart sign-on's token where the password was",
       [] {
         OnForAlice();
         mem::SetSecret(u"DefaultPassword", testing_support::kRestartToken);
       },
       {}, 1, {"passwordStored"}, {"passwordStored", "password"}, true, true},
      {"on for NAME under a logon notice",
       [] {
         OnForAlice();
         Put(testing_support::kPolicy, "LegalNoticeText", "Authorised use only");
       },
       {}, 1, {"blockers"}, {"blockers"}, false, true},
  };
  return starts;
}

std::vector<std::u16string> Line(std::vector<std::u16string> line,
                                 const std::vector<std::u16string>& options) {
  line.insert(line.end(), options.begin(), options.end());
  return line;
}

TEST(WantedState, CheckOnAndOffAgainstEachStartingMachine) {
  for (const Start& start : Starts()) {
    SCOPED_TRACE(start.name);
    // check, plain and as JSON: exit code and what differs; nothing written.
    for (bool withPassword : {false, true}) {
      mem::Reset();
      start.setUp();
      Console console;
      std::vector<std::u16string> line = Line({u"check", u"CORP\\alice", u"--json"}, start.options);
      if (withPassword) line.push_back(u"--with-password");
      const auto& differing = withPassword ? start.differingWithPassword : start.differing;
      EXPECT_EQ(Cli(line, &console), differing.empty() ? 0 : 1) << Narrow(console.out);
      const std::string json = Narrow(console.out);
      EXPECT_NE(json.find(ArrayOf("differingProperties", differing)), std::string::npos) << json;
      EXPECT_NE(json.find(differing.empty() ? "{\"inDesiredState\":true,"
                                            : "{\"inDesiredState\":false,"),
                std::string::npos)
          << json;
      EXPECT_NE(json.find(",\"state\":{\"autoAdminLogon\":"), std::string::npos) << json;
      EXPECT_TRUE(Writes().empty()) << "check wrote " << Writes().front();
      EXPECT_EQ(console.passwordReads, withPassword ? 1 : 0);
      EXPECT_FALSE(Contains(console.out + console.err, kPassword));
    }
    {
      mem::Reset();
      start.setUp();
      Console console;
      EXPECT_EQ(Cli(Line({u"check", u"CORP\\alice"}, start.options), &console), start.checkExit);
      std::string said = Narrow(console.out);
      for (const auto& name : start.differing) {
        EXPECT_NE(said.find(name), std::string::npos) << said;
      }
      EXPECT_EQ(said.find("as asked") == 0 || said.find("Automatic logon is as asked.") == 0,
                start.checkExit == 0)
          << said;
    }
    // on: nothing at all written when the machine is as asked; else the
    // whole switch.
    {
      mem::Reset();
      start.setUp();
      Console console;
      EXPECT_EQ(Cli(Line({u"on", u"CORP\\alice", u"--json"}, start.options), &console), 0)
          << Narrow(console.err);
      const std::string json = Narrow(console.out);
      EXPECT_EQ(json.rfind(start.onChanges ? "{\"changed\":true," : "{\"changed\":false,", 0), 0u)
          << json;
      if (start.onChanges) {
        EXPECT_EQ(ValueOf("AutoAdminLogon"), Sz("1"));
        EXPECT_EQ(ValueOf("DefaultUserName"), Sz("alice"));
        EXPECT_EQ(ValueOf("DefaultDomainName"), Sz("CORP"));
        EXPECT_TRUE(mem::GetSecret(u"DefaultPassword") == kPassword);
        EXPECT_EQ(ValueOf("DefaultPassword"), "<absent>");
        EXPECT_EQ(ValueOf("AutoLogonCount"),
                  start.options.empty() || start.options[0] != u"--count" ? "<absent>"
                                                                          : Dword(3));
        EXPECT_EQ(ValueOf("ForceAutoLogon"),
                  !start.options.empty() && start.options[0] == u"--after-logoff" ? Sz("1")
                                                                                 : "<absent>");
        EXPECT_NE(json.find(",\"after\":{\"autoAdminLogon\":true,\"userName\":\"alice\","
                            "\"domainName\":\"CORP\","),
                  std::string::npos)
            << json;
      } else {
        EXPECT_TRUE(Writes().empty()) << "on wrote " << Writes().front();
        // The same warning as the switch that wrote it, in the object: a
        // run that did as asked leaves standard error empty.
        EXPECT_EQ(Narrow(console.err), "");
        EXPECT_NE(json.find(start.differing == std::vector<std::string>{"blockers"}
                                ? "\"message\":\"Note: set, but the logon notice will stop "
                                  "automatic logon!\""
                                : "\"message\":\"Note: automatic logon is already set as asked, "
                                  "nothing was changed!\""),
                  std::string::npos)
            << json;
      }
      EXPECT_FALSE(Contains(console.out + console.err, kPassword));
    }
    // And what check says after it: as asked, unless a blocker "on" cannot
    // clear stands.
    {
      Console console;
      Cli(Line({u"check", u"CORP\\alice"}, start.options), &console);
      // A count asked for is a warning, never a difference.
      EXPECT_EQ(Narrow(console.out).rfind("Automatic logon is as asked.\n", 0) == 0,
                start.differing != std::vector<std::string>{"blockers"})
          << Narrow(console.out);
    }
    // off: nothing written on a machine already off with nothing stored.
    {
      mem::Reset();
      start.setUp();
      Console console;
      EXPECT_EQ(Cli({u"off", u"--json"}, &console), 0) << Narrow(console.err);
      const std::string json = Narrow(console.out);
      EXPECT_EQ(json.rfind(start.offChanges ? "{\"changed\":true," : "{\"changed\":false,", 0), 0u)
          << json;
      if (!start.offChanges) {
        EXPECT_TRUE(Writes().empty()) << "off wrote " << Writes().front();
        EXPECT_EQ(Narrow(console.err), "");
        EXPECT_NE(json.find("\"message\":\"Note: automatic logon is already off, nothing was "
                            "changed!\""),
                  std::string::npos)
            << json;
      } else {
        EXPECT_EQ(ValueOf("AutoAdminLogon"), Sz("0"));
        EXPECT_FALSE(mem::GetSecret(u"DefaultPassword").has_value());
      }
    }
    EXPECT_EQ(mem::OpenKeyCount(), 0u);
    EXPECT_EQ(mem::OpenLsaCount(), 0u);
  }
}

// Wine's LSA store is a stub, so restart sign-on's token is planted in the
// platform double: no command hands it to the logon check, and "on" never
// takes it for the password given, even one that spells it.
TEST(WantedState, RestartSignOnTokenNeverReachesTheLogonCheckInThePlatformDoubleSinceWineLsaIsAStub) {
  const std::u16string token = testing_support::kRestartToken;
  const auto plant = [] {
    mem::Reset();
    OnForAlice();
    mem::SetSecret(u"DefaultPassword", testing_support::kRestartToken);
  };
  const struct {
    std::vector<std::u16string> line;
    std::u16string password;
  } runs[] = {
      {{u"status", u"--verify"}, kPassword},
      {{u"status", u"--verify", u"--json"}, kPassword},
      {{u"check", u"CORP\\alice", u"--with-password"}, kPassword},
      {{u"check", u"CORP\\alice", u"--with-password"}, token},
      {{u"on", u"CORP\\alice"}, kPassword},
      {{u"off"}, kPassword},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(Narrow(run.line[0]) + " " + Narrow(run.password));
    plant();
    Console console;
    console.password = run.password;
    Cli(run.line, &console);
    for (const std::u16string& given : mem::LogonPasswords()) {
      EXPECT_EQ(given.find(u"_TBAL_"), std::u16string::npos) << "the token went to LogonUser";
    }
    if (run.line[0] == u"status") {
      EXPECT_EQ(CountOf("LogonUser"), 0u);
    }
    EXPECT_EQ((console.out + console.err).find(u"TBAL"), std::u16string::npos)
        << Narrow(console.out + console.err);
    EXPECT_EQ(mem::UnwipedSecretCopies(), 0u);
  }
  // The token piped as the password: still a switch that stores it anew.
  plant();
  Console console;
  console.password = token;
  EXPECT_EQ(Cli({u"on", u"CORP\\alice", u"--json"}, &console), 0) << Narrow(console.err);
  EXPECT_EQ(Narrow(console.out).rfind("{\"changed\":true,", 0), 0u) << Narrow(console.out);
  EXPECT_EQ(CountOf("LsaStoreSecret"), 1u);
  EXPECT_EQ(Narrow(console.err).find("already set"), std::string::npos) << Narrow(console.err);
}

// Windows' kiosk may set Winlogon's values again: on and off say so, and
// switch all the same; check counts it among its warnings.
TEST(WantedState, OnAndOffSayAssignedAccessOnStandardErrorAndStillSwitch) {
  const std::string kiosk = "Assigned Access (Windows' kiosk mode) is configured";
  for (bool configured : {true, false}) {
    for (bool json : {false, true}) {
      SCOPED_TRACE(std::string(configured ? "kiosk" : "no kiosk") + (json ? ", json" : ""));
      const auto plant = [&] {
        mem::Reset();
        if (configured) {
          Put(std::string(testing_support::kAssignedAccess) + "\\Configs\\{1}", "Account",
              "kioskUser0");
        }
      };
      plant();
      Console on;
      EXPECT_EQ(Cli(json ? std::vector<std::u16string>{u"on", u"CORP\\alice", u"--json"}
                         : std::vector<std::u16string>{u"on", u"CORP\\alice"},
                    &on),
                0);
      EXPECT_EQ(ValueOf("AutoAdminLogon"), Sz("1"));
      // Without --json on standard error; with it in the object's warnings
      // alone, so that standard error stays empty.
      const auto said = [&](const Console& console) {
        if (!json) return Narrow(console.err).find("velmora-cli: " + kiosk) != std::string::npos;
        EXPECT_EQ(Narrow(console.err), "");
        return Narrow(console.out).find("\"warnings\":[\"" + kiosk) != std::string::npos;
      };
      EXPECT_EQ(said(on), configured) << Narrow(on.out) << Narrow(on.err);
      Console check;
      EXPECT_EQ(Cli({u"check", u"CORP\\alice"}, &check), 0) << Narrow(check.out);
      EXPECT_EQ(Narrow(check.out).find("Warnings: assigned-access") != std::string::npos,
                configured)
          << Narrow(check.out);
      Console off;
      EXPECT_EQ(Cli(json ? std::vector<std::u16string>{u"off", u"--json"}
                         : std::vector<std::u16string>{u"off"},
                    &off),
                0);
      EXPECT_EQ(ValueOf("AutoAdminLogon"), Sz("0"));
      EXPECT_EQ(said(off), configured) << Narrow(off.out) << Narrow(off.err);
    }
  }
}

// "." and this computer's name are one domain, whichever way round.
TEST(WantedState, DotAndThisComputersNameAreOneDomain) {
  const std::vector<std::pair<std::u16string, std::string>> cases = {
      {u".\\alice", "testpc"}, {u"TESTPC\\alice", "."}, {u".\\alice", "."},
      {u"testpc\\alice", "TestPC"}};
  for (const auto& [name, domain] : cases) {
    SCOPED_TRACE(Narrow(name) + " / " + domain);
    mem::Reset();
    OnForAlice();
    Put(kWinlogon, "DefaultDomainName", domain);
    Console check;
    EXPECT_EQ(Cli({u"check", name}, &check), 0) << Narrow(check.out);
    Console on;
    EXPECT_EQ(Cli({u"on", name}, &on), 0);
    EXPECT_TRUE(Writes().empty()) << "on wrote " << Writes().front();
  }
  mem::Reset();
  OnForAlice();
  Console other;
  EXPECT_EQ(Cli({u"check", u".\\alice"}, &other), 1);
  EXPECT_EQ(Narrow(other.out), "Automatic logon is not as asked; differing: domainName\n");
}

// check --with-password and an "on" that finds nothing to do read the
// stored secret once, compare it in memory, wipe the copy, and never try a
// logon, which would count towards a lockout.
TEST(WantedState, TheSecretIsComparedInMemoryWithoutALogonAndTheCopyWiped) {
  const std::vector<std::vector<std::u16string>> lines = {
      {u"check", u"CORP\\alice", u"--with-password"},
      {u"check", u"CORP\\alice", u"--with-password", u"--json"},
      {u"on", u"CORP\\alice"},
  };
  for (const auto& line : lines) {
    for (const std::u16string& stored : {kPassword, std::u16string(u"old password")}) {
      SCOPED_TRACE(Narrow(line[0]) + " " + Narrow(line.back()) + " / " + Narrow(stored));
      mem::Reset();
      OnForAlice();
      mem::SetSecret(u"DefaultPassword", stored);
      Console console;
      const int code = Cli(line, &console);
      const bool same = stored == kPassword;
      if (line[0] == u"check") {
        EXPECT_EQ(code, same ? 0 : 1);
        EXPECT_EQ(CountOf("LogonUser"), 0u);
      } else {
        EXPECT_EQ(code, 0);
        // The switch itself checks the new password once; nothing to do, no logon.
        EXPECT_EQ(CountOf("LogonUser"), same ? 0u : 1u);
      }
      // A switch asks again under the switch lock; every copy read is wiped.
      EXPECT_GE(CountOf("LsaRetrieveSecret"), 1u);
      std::size_t wipedCopies = 0;
      for (const auto& call : mem::Calls()) wipedCopies += call.op == "WipeSecret" && call.arg1 == 1;
      EXPECT_EQ(wipedCopies, CountOf("LsaRetrieveSecret"));
      EXPECT_EQ(mem::UnwipedSecretCopies(), 0u);
      EXPECT_FALSE(Contains(console.out + console.err, stored));
      EXPECT_FALSE(Contains(console.out + console.err, kPassword));
    }
  }
}

// A secret that cannot be read (no administrator rights, or Wine's stub) is
// never taken for the same: "on" switches, check says "password".
TEST(WantedState, ASecretThatCannotBeReadIsNeverTakenForTheSame) {
  for (platform::Status error : {platform::kErrorAccessDenied, platform::kErrorFileNotFound}) {
    mem::Reset();
    OnForAlice();
    mem::FailEvery("LsaRetrieveSecret", error);
    Console check;
    EXPECT_EQ(Cli({u"check", u"CORP\\alice", u"--with-password"}, &check), 1);
    EXPECT_EQ(Narrow(check.out), "Automatic logon is not as asked; differing: password\n");
    Console on;
    EXPECT_EQ(Cli({u"on", u"CORP\\alice"}, &on), 0);
    EXPECT_FALSE(Writes().empty());
    EXPECT_EQ(mem::UnwipedSecretCopies(), 0u);
  }
}

// Auto-logon is machine-wide: "on" names the account it replaced, and
// --no-replace refuses with exit 6 and writes nothing.
TEST(WantedState, ReplacingAnotherAccountIsSaidOrRefused) {
  const auto onForBob = [] {
    OnForAlice();
    Put(kWinlogon, "DefaultUserName", "bob");
    mem::SetSecret(u"DefaultPassword", u"bob's");
  };
  {
    mem::Reset();
    onForBob();
    const auto before = mem::ValuesOf(kWinlogon);
    Console console;
    EXPECT_EQ(Cli({u"on", u"CORP\\alice", u"--no-replace", u"--json"}, &console), 6);
    EXPECT_TRUE(Writes().empty()) << "refused, yet " << Writes().front();
    EXPECT_TRUE(mem::ValuesOf(kWinlogon) == before);
    EXPECT_TRUE(mem::GetSecret(u"DefaultPassword") == std::u16string(u"bob's"));
    EXPECT_TRUE(Contains(console.err, u"automatic logon is on for CORP\\bob (--no-replace)"))
        << Narrow(console.err);
    EXPECT_EQ(Narrow(console.out).rfind("{\"changed\":false,\"before\":{\"autoAdminLogon\":true,"
                                        "\"userName\":\"bob\",\"domainName\":\"CORP\",",
                                        0),
              0u)
        << Narrow(console.out);
  }
  {
    mem::Reset();
    onForBob();
    Console console;
    EXPECT_EQ(Cli({u"on", u"CORP\\alice"}, &console), 0);
    EXPECT_EQ(ValueOf("DefaultUserName"), Sz("alice"));
    EXPECT_TRUE(Contains(console.err, u"replaced automatic logon for CORP\\bob."))
        << Narrow(console.err);
  }
  // The same account (another password), or auto-logon off: nothing to refuse.
  for (const auto& setUp : std::vector<std::function<void()>>{
           [] {
             OnForAlice();
             mem::SetSecret(u"DefaultPassword", u"old");
           },
           [] { Put(kWinlogon, "DefaultUserName", "bob"); }}) {
    mem::Reset();
    setUp();
    Console console;
    EXPECT_EQ(Cli({u"on", u"CORP\\alice", u"--no-replace"}, &console), 0) << Narrow(console.err);
    EXPECT_EQ(ValueOf("DefaultUserName"), Sz("alice"));
    EXPECT_FALSE(Contains(console.err, u"replaced"));
  }
}

// What stands is asked again once the switch lock is held: another switch
// that ends while this one waits for the lock is neither replaced against
// --no-replace nor switched again when it already made the wanted state.
TEST(WantedState, WhatAnotherSwitchLeftWhileThisWaitedIsAskedAgainUnderTheLock) {
  struct Case {
    const char* name;
    std::vector<std::u16string> line;
    std::function<void()> otherSwitch;
    int code;
    std::string userName;
    std::u16string secret;
  };
  const std::vector<Case> cases = {
      {"another account, --no-replace", {u"on", u"CORP\\alice", u"--no-replace"},
       [] {
         OnForAlice();
         Put(kWinlogon, "DefaultUserName", "bob");
         mem::SetSecret(u"DefaultPassword", u"bob's");
       },
       6, "bob", u"bob's"},
      {"the same switch", {u"on", u"CORP\\alice"}, [] { OnForAlice(); }, 0, "alice", kPassword},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mem::Reset();
    mem::HoldSwitchLockElsewhere(true);
    mem::OnSwitchLockWait([&c] {
      c.otherSwitch();
      mem::HoldSwitchLockElsewhere(false);
    });
    Console console;
    console.password = kPassword;
    EXPECT_EQ(Cli(c.line, &console), c.code) << Narrow(console.err);
    EXPECT_EQ(ValueOf("AutoAdminLogon"), Sz("1"));
    EXPECT_EQ(ValueOf("DefaultUserName"), Sz(c.userName));
    EXPECT_TRUE(mem::GetSecret(u"DefaultPassword") == c.secret);
    for (const auto& call : mem::Calls()) {
      EXPECT_FALSE(call.op == "RegSetValue" && call.name == "AutoAdminLogon")
          << "wrote AutoAdminLogon after the other switch";
    }
  }
}

// --count writes AutoLogonCount as a REG_DWORD, which status then warns of
// with the start-ups left, no longer as a blocker.
TEST(WantedState, ACountAskedForIsWrittenAndStatusWarnsOfIt) {
  mem::Reset();
  Console on;
  ASSERT_EQ(Cli({u"on", u"CORP\\alice", u"--count", u"5", u"--json"}, &on), 0)
      << Narrow(on.err);
  const auto count = mem::GetValue(mem::kHkeyLocalMachine, kWinlogon, "AutoLogonCount");
  ASSERT_TRUE(count.has_value());
  EXPECT_EQ(count->type, platform::kRegDword);
  EXPECT_EQ(count->data, Dword(5));
  EXPECT_NE(Narrow(on.out).find(",\"after\":{\"autoAdminLogon\":true,\"userName\":\"alice\","
                                "\"domainName\":\"CORP\",\"forceAutoLogon\":false,"
                                "\"autoLogonCount\":5,\"passwordStored\":true},\"message\":"),
            std::string::npos)
      << Narrow(on.out);
  Console status;
  EXPECT_EQ(Cli({u"status", u"--json"}, &status), 0);
  const std::string json = Narrow(status.out);
  EXPECT_NE(json.find("\"autoLogonCount\":5"), std::string::npos) << json;
  EXPECT_NE(json.find("\"willLogOn\":true,\"blockers\":[]"), std::string::npos) << json;
  EXPECT_NE(json.find("\"warnings\":[\"logon-count\"]"), std::string::npos) << json;
  Console report;
  Cli({u"status"}, &report);
  EXPECT_TRUE(Contains(report.out, u"(AutoLogonCount): 5\n")) << Narrow(report.out);
  EXPECT_TRUE(Contains(report.out, u"\n  logon-count: ")) << Narrow(report.out);
}

// One table of starting machines, each run through "on" (the account named
// in each form Winlogon takes for it) or "off", then "check". Whatever stood,
// "check" lists nothing but blockers after a successful "on"; "on" writes
// nothing exactly when "check" with that password would have found the
// machine as asked; after "off" Winlogon reads auto-logon as off and nothing
// is left in the 32-bit view.
TEST(WantedState, AfterOnOrOffCheckAgreesWithWhatTheSwitchLeftFromEveryStartingState) {
  // "ЗОЯ" in code page 936: a local account stored in capitals, no domain.
  const std::string kStored = "\xa7\xa9\xa7\xb0\xa7\xc1";
  const std::vector<std::u16string> kNames = {u".\\зоя", u"зоя", u"ЗОЯ", u"testpc\\Зоя",
                                              u"TESTPC\\ЗОЯ"};
  const char* const kAutoLogonValues[] = {"AutoAdminLogon",  "DefaultUserName",
                                          "DefaultDomainName", "DefaultPassword",
                                          "ForceAutoLogon",  "AutoLogonCount"};
  // The account in force, with one value left out ("secret": the password).
  const auto plant = [kStored](const std::string& without) {
    if (without != "AutoAdminLogon") Put(kWinlogon, "AutoAdminLogon", "1");
    if (without != "DefaultUserName") Put(kWinlogon, "DefaultUserName", kStored);
    if (without != "secret") mem::SetSecret(u"DefaultPassword", kPassword);
  };
  const auto on = [plant] { plant(""); };
  const auto unreadable = [](const char* name) {
    mem::SetValueUnreadable(mem::kHkeyLocalMachine, kWinlogon, name, platform::Status{1015});
  };
  const auto number = [](const char* name, std::uint32_t n) {
    mem::SetValue(mem::kHkeyLocalMachine, kWinlogon, name, platform::kRegDword, Dword(n));
  };
  // Which name forms a row's answer holds for: ".\name" and "COMPUTER\name"
  // (typed), a name alone (plain).
  enum : unsigned { kNone = 0, kTyped = 1, kPlain = 2, kAll = 3 };
  struct Row {
    std::string name;
    std::function<void()> setUp;
    std::vector<std::u16string> options;
    unsigned asAsked;         // check exits 0 before any switch
    unsigned replaceRefused;  // another account in force, or one that cannot be read
  };
  std::vector<Row> rows = {
      {"off, nothing stored", [] {}, {}, kNone, kNone},
      {"on, no DefaultDomainName", on, {}, kAll, kNone},
      {"on, DefaultDomainName \".\"", [on] { on(); Put(kWinlogon, "DefaultDomainName", "."); },
       {}, kAll, kNone},
      {"on, DefaultDomainName this computer in small letters",
       [on] { on(); Put(kWinlogon, "DefaultDomainName", "testpc"); }, {}, kAll, kNone},
      {"on, AutoAdminLogon the number 1", [on, number] { on(); number("AutoAdminLogon", 1); }, {},
       kAll, kNone},
      {"on, AutoAdminLogon the number 0", [on, number] { on(); number("AutoAdminLogon", 0); }, {},
       kNone, kNone},
      // Documented as text: Winlogon is not known to read a number there.
      {"on, ForceAutoLogon the number 1, asked for",
       [on, number] { on(); number("ForceAutoLogon", 1); }, {u"--after-logoff"}, kNone, kNone},
      {"on, ForceAutoLogon the number 1, not asked for",
       [on, number] { on(); number("ForceAutoLogon", 1); }, {}, kAll, kNone},
      {"on, the count asked for", [on, number] { on(); number("AutoLogonCount", 3); },
       {u"--count", u"3"}, kAll, kNone},
      {"on for another account", [on] { on(); Put(kWinlogon, "DefaultUserName", "bob"); }, {},
       kNone, kAll},
      {"on for this name in another domain",
       [on] { on(); Put(kWinlogon, "DefaultDomainName", "CORP"); }, {}, kPlain, kTyped},
      {"on, AutoAdminLogon absent", [plant] { plant("AutoAdminLogon"); }, {}, kNone, kNone},
      {"on, DefaultUserName absent", [plant] { plant("DefaultUserName"); }, {}, kNone, kNone},
      {"on, no password stored", [plant] { plant("secret"); }, {}, kNone, kNone},
      {"on, a clear-text DefaultPassword",
       [on] { on(); Put(kWinlogon, "DefaultPassword", "clear"); }, {}, kNone, kNone},
  };
  for (const char* value : kAutoLogonValues) {
    const std::string name = value;
    // A plain name leaves the domain as it stands, readable or not; a guard
    // that cannot see the account in force refuses.
    const bool account = name == "AutoAdminLogon" || name == "DefaultUserName";
    rows.push_back({"on, " + name + " cannot be read",
                    [on, unreadable, value] {
                      on();
                      unreadable(value);
                    },
                    {}, name == "DefaultDomainName" ? kPlain : kNone,
                    account ? kAll : name == "DefaultDomainName" ? kTyped : kNone});
    rows.push_back({"on, " + name + " also in the 32-bit view",
                    [on, name] {
                      on();
                      Put(kWinlogon32, name, name == "AutoAdminLogon" ? "1" : "x");
                    },
                    {}, kNone, kNone});
  }

  for (const Row& row : rows) {
    for (const std::u16string& name : kNames) {
      SCOPED_TRACE(row.name + " / " + Narrow(name));
      // What check says of the machine as it stood, with the password on gives.
      mem::Reset();
      row.setUp();
      Console before;
      const unsigned form = name.find(u'\\') == std::u16string::npos ? kPlain : kTyped;
      const int checkBefore =
          Cli(Line({u"check", name, u"--with-password"}, row.options), &before);
      EXPECT_EQ(checkBefore == 0, (row.asAsked & form) != 0) << Narrow(before.out);

      mem::Reset();
      row.setUp();
      Console refuse;
      EXPECT_EQ(Cli(Line({u"on", name, u"--no-replace"}, row.options), &refuse) == 6,
                (row.replaceRefused & form) != 0)
          << Narrow(refuse.err);

      mem::Reset();
      row.setUp();
      Console switchOn;
      ASSERT_EQ(Cli(Line({u"on", name, u"--json"}, row.options), &switchOn), 0)
          << Narrow(switchOn.err);
      const bool changed = Narrow(switchOn.out).rfind("{\"changed\":true,", 0) == 0;
      EXPECT_EQ(!changed, checkBefore == 0) << Narrow(switchOn.out);
      EXPECT_EQ(Writes().empty(), checkBefore == 0) << Narrow(switchOn.err);
      // The outcome's line is in the object; standard error stays empty.
      EXPECT_EQ(Contains(switchOn.out, u"\"message\":\"Note: automatic logon is already set as asked"),
                checkBefore == 0)
          << Narrow(switchOn.out);
      EXPECT_EQ(Narrow(switchOn.err), "");
      Console after;
      const int checkAfter = Cli(Line({u"check", name}, row.options), &after);
      EXPECT_TRUE(checkAfter == 0 ||
                  Narrow(after.out) == "Automatic logon is not as asked; differing: blockers\n")
          << Narrow(after.out);
      Console again;
      ASSERT_EQ(Cli(Line({u"on", name, u"--json"}, row.options), &again), 0);
      EXPECT_EQ(Narrow(again.out).rfind("{\"changed\":false,", 0), 0u) << Narrow(again.out);
    }

    // off: Winlogon reads auto-logon as off, nothing in the 32-bit view; the
    // name in the 64-bit view stays, as the window's Cancel keeps it.
    mem::Reset();
    row.setUp();
    const auto name64 = mem::GetValue(mem::kHkeyLocalMachine, kWinlogon, "DefaultUserName");
    Console off;
    ASSERT_EQ(Cli({u"off", u"--json"}, &off), 0) << Narrow(off.err);
    const auto flag = mem::GetValue(mem::kHkeyLocalMachine, kWinlogon, "AutoAdminLogon");
    EXPECT_TRUE(!flag || flag->readError != 0 ||
                !(flag->data.rfind(Sz("1"), 0) == 0 || flag->data == Dword(1)))
        << row.name << ": AutoAdminLogon left as Winlogon reads on";
    EXPECT_TRUE(mem::ValueNames(mem::kHkeyLocalMachine, kWinlogon32).empty()) << row.name;
    EXPECT_FALSE(mem::GetSecret(u"DefaultPassword").has_value()) << row.name;
    if (name64 && name64->readError == 0) {
      EXPECT_EQ(ValueOf("DefaultUserName"), name64->data) << row.name;
    }
    Console status;
    Cli({u"status", u"--json"}, &status);
    EXPECT_NE(Narrow(status.out).find("{\"autoAdminLogon\":false,"), std::string::npos)
        << row.name << ": " << Narrow(status.out);
    Console offAgain;
    ASSERT_EQ(Cli({u"off", u"--json"}, &offAgain), 0);
    EXPECT_EQ(Narrow(offAgain.out).rfind("{\"changed\":false,", 0), 0u)
        << row.name << ": " << Narrow(offAgain.out);
    EXPECT_EQ(mem::OpenKeyCount(), 0u);
    EXPECT_EQ(mem::OpenLsaCount(), 0u);
  }
}

}  // namespace
