// What Wine stubs, on a real Windows: the LSA secret, LogonUserW, the
// Security and Application logs, private namespaces and UAC's registry
// virtualization. Each test makes what it needs and removes it: a local
// account made for the run (NetUserAdd, deleted at the end) and auto-logon
// switched on for it and off again. Run elevated, with Velmora.exe and
// velmora-cli.exe beside this program or where the build puts them. Under
// Wine each of these skips, by name, saying that it needs a real Windows;
// the manifests are read everywhere.
#include "autologon/LastStartUp.h"
#include "platform/Platform.h"

#include <windows.h>
#include <lm.h>
#include <ntsecapi.h>
#include <sddl.h>
#include <shellapi.h>
#include <userenv.h>
#include <wincrypt.h>
#include <winevt.h>
#include <aclapi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Exit codes of the helper modes below, run as the standard user.
constexpr int kHelperOk = 0;
constexpr int kHelperVirtualized = 10;
constexpr int kHelperReadTheVirtualStore = 11;
constexpr int kHelperSetUpFailed = 12;

constexpr wchar_t kWinlogon[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";

bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

#define NEEDS_REAL_WINDOWS(why)                                      \
  do {                                                               \
    if (UnderWine()) GTEST_SKIP() << "needs a real Windows: " why;   \
  } while (false)

struct Handle {
  HANDLE h = nullptr;
  Handle() = default;
  explicit Handle(HANDLE handle) : h(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

struct EvtHandle {
  EVT_HANDLE h = nullptr;
  explicit EvtHandle(EVT_HANDLE handle) : h(handle) {}
  EvtHandle(const EvtHandle&) = delete;
  EvtHandle& operator=(const EvtHandle&) = delete;
  ~EvtHandle() {
    if (h != nullptr) EvtClose(h);
  }
};

std::wstring Folder(const std::wstring& path) { return path.substr(0, path.find_last_of(L"\\/")); }

std::wstring ThisProgram() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// name beside this program (a folder holding the three, as the workflow
// gives them), else where the build tree puts it.
std::wstring Program(const std::wstring& name, const wchar_t* buildFolder) {
  const std::wstring here = Folder(ThisProgram());
  if (Exists(here + L"\\" + name)) return here + L"\\" + name;
  return Folder(Folder(here)) + L"\\" + buildFolder + L"\\" + name;
}
std::wstring Cli() { return Program(L"velmora-cli.exe", L"cli"); }
std::wstring Window() { return Program(L"Velmora.exe", L"ui"); }

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], size,
                      nullptr, nullptr);
  return out;
}

struct Ran {
  DWORD exitCode = 0xFFFFFFFFu;
  std::string output;  // standard output and error, UTF-8
};

// commandLine run with input on its standard input; waits for its end.
// suspended: looked at by look before it starts.
Ran Run(const std::wstring& commandLine, const std::string& input,
        bool (*look)(HANDLE process) = nullptr, bool* looked = nullptr) {
  Ran ran;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr;
  if (!CreatePipe(&inRead, &inWrite, &inherit, 0)) return ran;
  Handle ownInRead(inRead), ownInWrite(inWrite);
  if (!CreatePipe(&outRead, &outWrite, &inherit, 0)) return ran;
  Handle ownOutRead(outRead), ownOutWrite(outWrite);
  SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inRead;
  startup.hStdOutput = outWrite;
  startup.hStdError = outWrite;
  PROCESS_INFORMATION process{};
  std::wstring line = commandLine;
  if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE,
                      CREATE_NO_WINDOW | (look != nullptr ? CREATE_SUSPENDED : 0), nullptr,
                      nullptr, &startup, &process)) {
    ran.output = "CreateProcessW failed: " + std::to_string(GetLastError());
    return ran;
  }
  Handle ownProcess(process.hProcess), ownThread(process.hThread);
  if (look != nullptr) {
    *looked = look(process.hProcess);
    ResumeThread(process.hThread);
  }
  CloseHandle(ownInRead.h);
  ownInRead.h = nullptr;
  CloseHandle(ownOutWrite.h);
  ownOutWrite.h = nullptr;
  DWORD written = 0;
  if (!input.empty()) {
    WriteFile(inWrite, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
  }
  CloseHandle(ownInWrite.h);
  ownInWrite.h = nullptr;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(outRead, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    ran.output.append(buffer, got);
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, &ran.exitCode);
  return ran;
}

// Run under a name a test's body can call (there, Run names the test's own).
Ran RunCommand(const std::wstring& commandLine, const std::string& input) {
  return Run(commandLine, input);
}

Ran RunCli(const std::wstring& arguments, const std::wstring& password = L"") {
  return Run(L"\"" + Cli() + L"\" " + arguments, password.empty() ? "" : Utf8(password) + "\r\n");
}

// velmora-cli with these bytes as its standard input.
Ran RunCliWithInput(const std::wstring& arguments, const std::string& input) {
  return Run(L"\"" + Cli() + L"\" " + arguments, input);
}

// Every value of Winlogon's key in the 64-bit view, name -> type and bytes.
std::map<std::wstring, std::pair<DWORD, std::string>> WinlogonValues() {
  std::map<std::wstring, std::pair<DWORD, std::string>> values;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kWinlogon, 0, KEY_READ | KEY_WOW64_64KEY, &key) != 0) {
    return values;
  }
  for (DWORD i = 0;; ++i) {
    wchar_t name[512];
    DWORD nameSize = 512;
    BYTE data[4096];
    DWORD dataSize = sizeof data;
    DWORD type = 0;
    if (RegEnumValueW(key, i, name, &nameSize, nullptr, &type, data, &dataSize) != 0) break;
    values[name] = {type, std::string(reinterpret_cast<char*>(data), dataSize)};
  }
  RegCloseKey(key);
  return values;
}

// The LSA secret DefaultPassword, or nothing.
bool ReadSecret(std::wstring* secret) {
  LSA_OBJECT_ATTRIBUTES attributes{};
  attributes.Length = sizeof attributes;
  LSA_HANDLE policy = nullptr;
  if (LsaOpenPolicy(nullptr, &attributes, POLICY_GET_PRIVATE_INFORMATION, &policy) != 0) {
    return false;
  }
  wchar_t name[] = L"DefaultPassword";
  LSA_UNICODE_STRING key{sizeof name - sizeof(wchar_t), sizeof name, name};
  PLSA_UNICODE_STRING data = nullptr;
  const NTSTATUS rc = LsaRetrievePrivateData(policy, &key, &data);
  LsaClose(policy);
  if (rc != 0 || data == nullptr) return false;
  secret->assign(data->Buffer, data->Length / sizeof(wchar_t));
  SecureZeroMemory(data->Buffer, data->Length);
  LsaFreeMemory(data);
  return true;
}

std::wstring RandomHex(std::size_t digits) {
  HCRYPTPROV provider = 0;
  std::vector<BYTE> bytes((digits + 1) / 2);
  if (CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL,
                           CRYPT_VERIFYCONTEXT | CRYPT_SILENT)) {
    CryptGenRandom(provider, static_cast<DWORD>(bytes.size()), bytes.data());
    CryptReleaseContext(provider, 0);
  }
  std::wstring text;
  for (BYTE b : bytes) {
    constexpr wchar_t kHex[] = L"0123456789abcdef";
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  return text.substr(0, digits);
}

// The account's SID, in sid (SECURITY_MAX_SID_SIZE bytes).
bool SidOf(const std::wstring& user, BYTE* sid) {
  DWORD sidSize = SECURITY_MAX_SID_SIZE;
  wchar_t domain[256];
  DWORD domainSize = 256;
  SID_NAME_USE use{};
  return LookupAccountNameW(nullptr, user.c_str(), sid, &sidSize, domain, &domainSize, &use) !=
         FALSE;
}

// "Allow log on locally" for the account (granted: a server may give it to
// administrators alone), or every right it was given taken away again.
void GrantLogOnLocally(const std::wstring& user, bool grant) {
  BYTE sid[SECURITY_MAX_SID_SIZE];
  if (!SidOf(user, sid)) return;
  LSA_OBJECT_ATTRIBUTES attributes{};
  attributes.Length = sizeof attributes;
  LSA_HANDLE policy = nullptr;
  if (LsaOpenPolicy(nullptr, &attributes, POLICY_LOOKUP_NAMES | POLICY_CREATE_ACCOUNT,
                    &policy) != 0) {
    return;
  }
  wchar_t right[] = L"SeInteractiveLogonRight";
  LSA_UNICODE_STRING rights{sizeof right - sizeof(wchar_t), sizeof right, right};
  if (grant) {
    LsaAddAccountRights(policy, sid, &rights, 1);
  } else {
    LsaRemoveAccountRights(policy, sid, TRUE, nullptr, 0);
  }
  LsaClose(policy);
}

// A folder every user can read, for the programs a standard user runs.
std::wstring PublicFolder() {
  wchar_t path[MAX_PATH] = {};
  if (GetEnvironmentVariableW(L"PUBLIC", path, MAX_PATH) == 0) return L"C:\\Users\\Public";
  return path;
}

std::wstring ProgramFilesFolder() {
  wchar_t path[MAX_PATH] = {};
  if (GetEnvironmentVariableW(L"ProgramFiles", path, MAX_PATH) == 0) return L"C:\\Program Files";
  return path;
}

// Users may change folder and what it holds.
void LetUsersChange(const std::wstring& folder) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
          L"D:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1301bf;;;BU)", SDDL_REVISION_1,
          &descriptor, nullptr)) {
    return;
  }
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
  SetNamedSecurityInfoW(const_cast<wchar_t*>(folder.c_str()), SE_FILE_OBJECT,
                        DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl, nullptr);
  LocalFree(descriptor);
}

// The message file the source names, or "".
std::wstring RegisteredMessageFile() {
  wchar_t path[MAX_PATH + 1] = {};
  DWORD size = sizeof path - sizeof path[0];
  if (RegGetValueW(HKEY_LOCAL_MACHINE,
                   L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Velmora",
                   L"EventMessageFile", RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                   nullptr, path, &size) != ERROR_SUCCESS) {
    return L"";
  }
  return path;
}

// The throwaway account, made once for all the tests, deleted after them,
// and auto-logon switched off again.
class RealWindowsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (UnderWine()) return;
    user_ = L"vlm" + RandomHex(8);
    password_ = L"Vl-" + RandomHex(16) + L"-9aZ";
    USER_INFO_1 info{};
    info.usri1_name = &user_[0];
    info.usri1_password = &password_[0];
    info.usri1_priv = USER_PRIV_USER;
    info.usri1_flags = UF_SCRIPT | UF_DONT_EXPIRE_PASSWD;
    DWORD badField = 0;
    made_ = NetUserAdd(nullptr, 1, reinterpret_cast<BYTE*>(&info), &badField) == NERR_Success;
    if (made_) GrantLogOnLocally(user_, true);
    // Copies a standard user can run, in a folder users may change.
    shared_ = PublicFolder() + L"\\velmora-test-" + RandomHex(8);
    CreateDirectoryW(shared_.c_str(), nullptr);
    LetUsersChange(shared_);
    CopyFileW(ThisProgram().c_str(), (shared_ + L"\\velmora_windows_tests.exe").c_str(), FALSE);
    CopyFileW(Cli().c_str(), (shared_ + L"\\velmora-cli.exe").c_str(), FALSE);
    // And one where only administrators and SYSTEM can change it, as an
    // installed program lies.
    trusted_ = ProgramFilesFolder() + L"\\velmora-test-" + RandomHex(8);
    CreateDirectoryW(trusted_.c_str(), nullptr);
    CopyFileW(Cli().c_str(), TrustedCli().c_str(), FALSE);
  }

  static void TearDownTestSuite() {
    if (UnderWine()) return;
    RunCli(L"off");
    DeleteFileW((shared_ + L"\\velmora_windows_tests.exe").c_str());
    DeleteFileW((shared_ + L"\\velmora-cli.exe").c_str());
    RemoveDirectoryW(shared_.c_str());
    DeleteFileW(TrustedCli().c_str());
    RemoveDirectoryW(trusted_.c_str());
    if (!made_) return;
    // Its rights, the profile a logon with profile made, then the account.
    GrantLogOnLocally(user_, false);
    BYTE sid[SECURITY_MAX_SID_SIZE];
    wchar_t* sidText = nullptr;
    if (SidOf(user_, sid) && ConvertSidToStringSidW(sid, &sidText)) {
      DeleteProfileW(sidText, nullptr, nullptr);
      LocalFree(sidText);
    }
    NetUserDel(nullptr, user_.c_str());
  }

  void SetUp() override {
    if (UnderWine()) return;
    ASSERT_TRUE(made_) << "NetUserAdd: the test account could not be made (run elevated)";
  }

  static std::wstring Dotted() { return L".\\" + user_; }
  static std::wstring TrustedCli() { return trusted_ + L"\\velmora-cli.exe"; }

  // This program's helper mode run as the standard user; its exit code.
  static DWORD RunAsTheUser(const std::wstring& arguments) {
    std::wstring line = L"\"" + shared_ + L"\\velmora_windows_tests.exe\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // Needs the Secondary Logon service, and a session whose desktop the
    // new logon may use (an exit code 0xC0000142 says it may not).
    if (!CreateProcessWithLogonW(user_.c_str(), L".", password_.c_str(), LOGON_WITH_PROFILE,
                                 nullptr, &line[0], CREATE_DEFAULT_ERROR_MODE, nullptr,
                                 shared_.c_str(), &startup, &process)) {
      ADD_FAILURE() << "CreateProcessWithLogonW: " << GetLastError();
      return 0xFFFFFFFFu;
    }
    Handle ownProcess(process.hProcess), ownThread(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0xFFFFFFFFu;
    GetExitCodeProcess(process.hProcess, &code);
    return code;
  }

  static std::wstring user_;
  static std::wstring password_;
  static std::wstring shared_;
  static std::wstring trusted_;
  static bool made_;
};

std::wstring RealWindowsTest::user_;
std::wstring RealWindowsTest::password_;
std::wstring RealWindowsTest::shared_;
std::wstring RealWindowsTest::trusted_;
bool RealWindowsTest::made_ = false;

TEST_F(RealWindowsTest, OnStoresTheLsaSecretAndStatusVerifyLogsOn) {
  NEEDS_REAL_WINDOWS("Wine's LsaStorePrivateData is a stub that fails, its LogonUserW takes any password");
  const Ran on = RunCli(L"on " + Dotted(), password_);
  ASSERT_EQ(on.exitCode, 0u) << on.output;
  std::wstring secret;
  ASSERT_TRUE(ReadSecret(&secret)) << "no LSA secret DefaultPassword";
  EXPECT_TRUE(secret == password_) << "the secret is not the password given";
  SecureZeroMemory(&secret[0], secret.size() * sizeof(wchar_t));
  const auto values = WinlogonValues();
  EXPECT_EQ(values.count(L"DefaultPassword"), 0u) << "a clear-text password in the registry";
  // Its exit code also tells what else stands in the way on this machine.
  const Ran status = RunCli(L"status --verify --json");
  EXPECT_NE(status.output.find("\"passwordStored\":true"), std::string::npos) << status.output;
  EXPECT_NE(status.output.find("\"verified\":true"), std::string::npos) << status.output;
  EXPECT_EQ(status.output.find(Utf8(password_)), std::string::npos) << "the password was printed";
}

TEST_F(RealWindowsTest, AWrongPasswordIsRefusedWithNothingWritten) {
  NEEDS_REAL_WINDOWS("Wine's LogonUserW is a stub that accepts any password");
  ASSERT_EQ(RunCli(L"off").exitCode, 0u);
  const auto before = WinlogonValues();
  const Ran on = RunCli(L"on " + Dotted(), L"not-" + password_);
  EXPECT_EQ(on.exitCode, 4u) << on.output;  // Windows refused the name or password
  EXPECT_TRUE(WinlogonValues() == before) << "Winlogon's values changed";
  std::wstring secret;
  EXPECT_FALSE(ReadSecret(&secret)) << "a secret was stored";
}

TEST_F(RealWindowsTest, CheckWithPasswordAsksWindows) {
  NEEDS_REAL_WINDOWS("Wine's LsaRetrievePrivateData finds no secret and its LogonUserW takes any password");
  ASSERT_EQ(RunCli(L"on " + Dotted(), password_).exitCode, 0u);
  const Ran right = RunCli(L"check " + Dotted() + L" --with-password", password_);
  EXPECT_EQ(right.exitCode, 0u) << right.output;
  const Ran wrong = RunCli(L"check " + Dotted() + L" --with-password", L"not-" + password_);
  EXPECT_NE(wrong.exitCode, 0u) << wrong.output;
}

// The DSC resource's set and test, as the DSC engine hands them a secureString
// parameter: switched on with the LSA secret stored, then in the desired state.
TEST_F(RealWindowsTest, DscSetStoresTheSecretAndTestFindsItInTheDesiredState) {
  NEEDS_REAL_WINDOWS("Wine's LsaStorePrivateData is a stub that fails");
  ASSERT_EQ(RunCli(L"off").exitCode, 0u);
  std::string name = Utf8(Dotted());
  for (std::size_t at = 0; (at = name.find('\\', at)) != std::string::npos; at += 2) {
    name.insert(at, 1, '\\');
  }
  const std::string instance = "{\"name\":\"" + name + "\",\"password\":{\"secureString\":\"" +
                               Utf8(password_) + "\"}}";
  const Ran set = RunCliWithInput(L"dsc set", instance);
  ASSERT_EQ(set.exitCode, 0u) << set.output;
  EXPECT_NE(set.output.find("\"_exist\":true"), std::string::npos) << set.output;
  std::wstring secret;
  ASSERT_TRUE(ReadSecret(&secret)) << "no LSA secret DefaultPassword";
  EXPECT_TRUE(secret == password_) << "the secret is not the password given";
  SecureZeroMemory(&secret[0], secret.size() * sizeof(wchar_t));
  const Ran test = RunCliWithInput(L"dsc test", instance);
  EXPECT_EQ(test.exitCode, 0u) << test.output;
  EXPECT_NE(test.output.find("\"_inDesiredState\":true"), std::string::npos) << test.output;
  EXPECT_EQ(test.output.find(Utf8(password_)), std::string::npos) << "the password was printed";
}

// SeSecurityPrivilege's attributes in this process's token.
DWORD SecurityPrivilegeState() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return 0xFFFFFFFFu;
  Handle owned(token);
  LUID luid{};
  if (!LookupPrivilegeValueW(nullptr, L"SeSecurityPrivilege", &luid)) return 0xFFFFFFFFu;
  DWORD size = 0;
  GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  if (!GetTokenInformation(token, TokenPrivileges, buffer.data(), size, &size)) return 0xFFFFFFFFu;
  const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
  for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
    const LUID& each = privileges->Privileges[i].Luid;
    if (each.LowPart == luid.LowPart && each.HighPart == luid.HighPart) {
      return privileges->Privileges[i].Attributes;
    }
  }
  return 0xFFFFFFFEu;  // not held
}

TEST_F(RealWindowsTest, TheStartUpSearchReadsTheRealSecurityLog) {
  NEEDS_REAL_WINDOWS("Wine's EvtQuery is a stub");
  // A program's own interactive logon (the logon process Advapi) is no
  // start-up: status --verify makes one for the test account.
  RunCli(L"on " + Dotted(), password_);
  RunCli(L"status --verify");
  const DWORD privilegeBefore = SecurityPrivilegeState();
  autologon::LastStartUp last;
  autologon::ReadLastStartUp(&last);
  // Enabled for a refused query only, and put back after.
  EXPECT_EQ(SecurityPrivilegeState(), privilegeBefore);
  EXPECT_NE(last.read, autologon::StartUpRead::NoEventLogApi);
  EXPECT_NE(last.read, autologon::StartUpRead::AccessDenied);
  EXPECT_NE(last.read, autologon::StartUpRead::Failed) << "error " << last.error;
  if (last.read == autologon::StartUpRead::Read) {
    EXPECT_FALSE(std::wstring(reinterpret_cast<const wchar_t*>(last.userName.c_str())) == user_)
        << "a program's logon taken for the start-up's";
  }
}

// The Security log's channel access without Administrators, as a hardened
// machine may have it, put back as it was at the end.
class SecurityChannelWithoutAdministrators {
 public:
  SecurityChannelWithoutAdministrators() {
    if (config_.h == nullptr) return;
    DWORD used = 0;
    EvtGetChannelConfigProperty(config_.h, EvtChannelConfigAccess, 0, 0, nullptr, &used);
    std::vector<BYTE> buffer(used);
    if (!EvtGetChannelConfigProperty(config_.h, EvtChannelConfigAccess, 0, used,
                                     reinterpret_cast<EVT_VARIANT*>(buffer.data()), &used)) {
      return;
    }
    was_ = reinterpret_cast<EVT_VARIANT*>(buffer.data())->StringVal;
    changed_ = Set(L"O:BAG:SYD:(A;;0xf0007;;;SY)");
  }
  ~SecurityChannelWithoutAdministrators() {
    if (changed_) Set(was_.c_str());
  }
  SecurityChannelWithoutAdministrators(const SecurityChannelWithoutAdministrators&) = delete;
  SecurityChannelWithoutAdministrators& operator=(const SecurityChannelWithoutAdministrators&) =
      delete;
  bool changed() const { return changed_; }

 private:
  bool Set(const wchar_t* sddl) {
    EVT_VARIANT value{};
    value.Type = EvtVarTypeString;
    value.StringVal = sddl;
    return EvtSetChannelConfigProperty(config_.h, EvtChannelConfigAccess, 0, &value) &&
           EvtSaveChannelConfig(config_.h, 0);
  }
  EvtHandle config_{EvtOpenChannelConfig(nullptr, L"Security", 0)};
  std::wstring was_;
  bool changed_ = false;
};

// Refused the Security log without it, the search enables SeSecurityPrivilege
// (which lets its holder read the log, as Microsoft's event logging security
// says), reads, and leaves the token's privilege exactly as it found it.
TEST_F(RealWindowsTest, TheSecurityPrivilegeOpensARefusedLogAndIsPutBack) {
  NEEDS_REAL_WINDOWS("Wine's EvtQuery is a stub");
  const DWORD before = SecurityPrivilegeState();
  ASSERT_EQ(before & SE_PRIVILEGE_ENABLED, 0u) << "enabled before the test";
  autologon::LastStartUp last;
  {
    const SecurityChannelWithoutAdministrators hardened;
    ASSERT_TRUE(hardened.changed()) << "the Security channel's access: " << GetLastError();
    autologon::ReadLastStartUp(&last);
    EXPECT_EQ(SecurityPrivilegeState(), before) << "the privilege was not put back";
  }
  EXPECT_TRUE(last.read == autologon::StartUpRead::Read ||
              last.read == autologon::StartUpRead::NoEvent)
      << "read " << static_cast<int>(last.read) << ", error " << last.error;
}

TEST_F(RealWindowsTest, TheRecordReadsBackAsEventViewerShowsIt) {
  NEEDS_REAL_WINDOWS("Wine's event log only traces ReportEventW");
  const auto trustedCli = [](const std::wstring& arguments, const std::wstring& password) {
    return RunCommand(L"\"" + TrustedCli() + L"\" " + arguments,
               password.empty() ? "" : Utf8(password) + "\r\n");
  };
  // Off first: an "on" that finds it on as asked writes no event.
  ASSERT_EQ(trustedCli(L"off", L"").exitCode, 0u);
  ASSERT_EQ(trustedCli(L"on " + Dotted(), password_).exitCode, 0u);
  // The copy where only administrators and SYSTEM can change it is named.
  EXPECT_EQ(CompareStringOrdinal(RegisteredMessageFile().c_str(), -1, TrustedCli().c_str(), -1,
                                 TRUE),
            CSTR_EQUAL)
      << Utf8(RegisteredMessageFile());
  const EvtHandle query(EvtQuery(nullptr, L"Application", L"*[System[Provider[@Name='Velmora']]]",
                                 EvtQueryChannelPath | EvtQueryReverseDirection));
  ASSERT_NE(query.h, nullptr) << GetLastError();
  EVT_HANDLE next = nullptr;
  DWORD returned = 0;
  ASSERT_TRUE(EvtNext(query.h, 1, &next, INFINITE, 0, &returned)) << GetLastError();
  const EvtHandle event(next);
  const EvtHandle publisher(EvtOpenPublisherMetadata(nullptr, L"Velmora", nullptr, 0, 0));
  ASSERT_NE(publisher.h, nullptr) << "the source's message file: " << GetLastError();
  DWORD used = 0;
  EvtFormatMessage(publisher.h, event.h, 0, 0, nullptr, EvtFormatMessageEvent, 0, nullptr, &used);
  std::wstring text(used, L'\0');
  ASSERT_TRUE(EvtFormatMessage(publisher.h, event.h, 0, 0, nullptr, EvtFormatMessageEvent, used,
                               &text[0], &used))
      << GetLastError();
  text.resize(wcslen(text.c_str()));
  // The text Event Viewer shows: the account switched to and the program.
  EXPECT_NE(text.find(user_), std::wstring::npos) << Utf8(text);
  EXPECT_NE(text.find(L"velmora-cli"), std::wstring::npos) << Utf8(text);
  EXPECT_EQ(text.find(password_), std::wstring::npos) << "the password in the record";

  // A copy in a folder users may change never takes the name over.
  ASSERT_EQ(RunCommand(L"\"" + shared_ + L"\\velmora-cli.exe\" off", "").exitCode, 0u);
  EXPECT_EQ(CompareStringOrdinal(RegisteredMessageFile().c_str(), -1, TrustedCli().c_str(), -1,
                                 TRUE),
            CSTR_EQUAL)
      << "a copy users may change was named: " << Utf8(RegisteredMessageFile());
  // Named before 1.5.0 (or by hand), such a file is named no more after the
  // next event.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                          L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Velmora",
                          0, KEY_SET_VALUE, &key),
            ERROR_SUCCESS);
  const std::wstring planted = shared_ + L"\\velmora-cli.exe";
  RegSetValueExW(key, L"EventMessageFile", 0, REG_EXPAND_SZ,
                 reinterpret_cast<const BYTE*>(planted.c_str()),
                 static_cast<DWORD>((planted.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  ASSERT_EQ(RunCommand(L"\"" + planted + L"\" on " + Dotted(), Utf8(password_) + "\r\n").exitCode, 0u);
  EXPECT_EQ(RegisteredMessageFile(), L"") << "a file users may change is still named";
}

// status reads back the switch that stands: the last "on" of this run, for
// the test account as Winlogon pairs it with this computer.
TEST_F(RealWindowsTest, TheLastSwitchReadsBackAfterOn) {
  NEEDS_REAL_WINDOWS("Wine's EvtQuery is a stub");
  ASSERT_EQ(RunCli(L"off").exitCode, 0u);
  ASSERT_EQ(RunCli(L"on " + Dotted(), password_).exitCode, 0u);
  wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  ASSERT_TRUE(GetComputerNameExW(ComputerNamePhysicalNetBIOS, computer, &size));
  const Ran status = RunCli(L"status --json");
  const std::size_t at = status.output.find("\"lastSwitch\":{");
  ASSERT_NE(at, std::string::npos) << status.output;
  const std::string last = status.output.substr(at, status.output.find('}', at) - at);
  EXPECT_NE(last.find("\"action\":\"on\""), std::string::npos) << last;
  EXPECT_NE(last.find("\"program\":\"velmora-cli\""), std::string::npos) << last;
  EXPECT_NE(last.find("\"account\":\"" + Utf8(computer) + "\\\\" + Utf8(user_) + "\""),
            std::string::npos)
      << last;
  EXPECT_EQ(status.output.find("changed-since-last-switch"), std::string::npos) << status.output;
}

// A hosted runner is a clean machine: no kiosk configured, no preferred
// tenant, whatever empty keys Windows keeps for them.
TEST_F(RealWindowsTest, ACleanMachineWarnsOfNoKioskAndNoTenant) {
  NEEDS_REAL_WINDOWS("Wine's registry holds no keys of Windows' kiosk");
  const Ran status = RunCli(L"status --json");
  const std::size_t at = status.output.find("\"warnings\":[");
  ASSERT_NE(at, std::string::npos) << status.output;
  const std::string warnings = status.output.substr(at, status.output.find(']', at) - at);
  EXPECT_EQ(warnings.find("assigned-access"), std::string::npos) << warnings;
  EXPECT_EQ(warnings.find("preferred-tenant-domain"), std::string::npos) << warnings;
}

// The exact answer: a standard user's process is outside the namespace's
// boundary (no Administrators SID, Medium integrity), so it can neither make
// the namespace nor wait for it. A helper that crashed or never ran exits
// with another code and fails the case.
TEST_F(RealWindowsTest, TheLockIsRefusedToAStandardUsersProcess) {
  NEEDS_REAL_WINDOWS("Wine has no private namespaces");
  {
    platform::UniqueSwitchLock held;
    ASSERT_EQ(platform::TakeSwitchLock(0, held.Put()), platform::kErrorSuccess);
    ASSERT_NE(held.Get().space, platform::LockNamespace{}) << "no private namespace";
    EXPECT_EQ(held.Get().mutex, platform::LockMutex{}) << "a mutex beside the namespace";
    // A second taker of this process finds it made, and waits.
    platform::UniqueSwitchLock second;
    EXPECT_EQ(platform::TakeSwitchLock(100, second.Put()), platform::kErrorTimeout);
    // Made here, elevated: the standard user is refused, not made to wait.
    EXPECT_EQ(RunAsTheUser(L"--take-switch-lock"), static_cast<DWORD>(ERROR_ACCESS_DENIED))
        << "the taking";
  }
  // Nor can it make the namespace first.
  EXPECT_EQ(RunAsTheUser(L"--take-switch-lock"), static_cast<DWORD>(ERROR_ACCESS_DENIED))
      << "the making";
  // And the elevated switch still takes it: letting go destroyed it.
  platform::UniqueSwitchLock again;
  EXPECT_EQ(platform::TakeSwitchLock(0, again.Put()), platform::kErrorSuccess);
}

TEST_F(RealWindowsTest, AnUnelevatedStatusReadsNoVirtualStoreValue) {
  NEEDS_REAL_WINDOWS("Wine does not virtualize the registry");
  ASSERT_EQ(RunCli(L"on " + Dotted(), password_).exitCode, 0u);
  EXPECT_EQ(RunAsTheUser(L"--virtual-store-status " + user_), static_cast<DWORD>(kHelperOk))
      << "10: velmora-cli ran virtualized; 11: status read a VirtualStore value; 12: set-up";
}

// An account --new-password made, deleted with its rights and profile
// however the test ends.
struct MadeAccount {
  std::wstring name;
  ~MadeAccount() {
    RunCli(L"off");
    BYTE sid[SECURITY_MAX_SID_SIZE];
    wchar_t* sidText = nullptr;
    if (!SidOf(name, sid)) return;
    GrantLogOnLocally(name, false);
    if (ConvertSidToStringSidW(sid, &sidText)) {
      DeleteProfileW(sidText, nullptr, nullptr);
      LocalFree(sidText);
    }
    NetUserDel(nullptr, name.c_str());
  }
};

// Whether the local group with this well-known SID holds the account.
bool InGroupOfSid(const std::wstring& user, const wchar_t* groupSid) {
  PSID sid = nullptr;
  if (!ConvertStringSidToSidW(groupSid, &sid)) return false;
  wchar_t group[256];
  DWORD groupSize = 256;
  wchar_t domain[256];
  DWORD domainSize = 256;
  SID_NAME_USE use{};
  const BOOL named = LookupAccountSidW(nullptr, sid, group, &groupSize, domain, &domainSize, &use);
  LocalFree(sid);
  if (!named) return false;
  BYTE* buffer = nullptr;
  DWORD read = 0;
  DWORD total = 0;
  if (NetUserGetLocalGroups(nullptr, user.c_str(), 0, 0, &buffer, MAX_PREFERRED_LENGTH, &read,
                            &total) != NERR_Success) {
    return false;
  }
  bool found = false;
  const auto* groups = reinterpret_cast<const LOCALGROUP_USERS_INFO_0*>(buffer);
  for (DWORD i = 0; i < read; ++i) found = found || _wcsicmp(groups[i].lgrui0_name, group) == 0;
  NetApiBufferFree(buffer);
  return found;
}

TEST_F(RealWindowsTest, NewPasswordMakesTheAccountThatSignsOnAndARunAgainChangesNothing) {
  NEEDS_REAL_WINDOWS("Wine's NetUserAdd and NetUserSetInfo keep no account, its LSA store is a stub");
  MadeAccount kiosk{L"vlk" + RandomHex(8)};
  const std::wstring command = L"on " + kiosk.name + L" --new-password --create --json";
  Ran on = RunCli(command);
  const bool created = on.output.find("\"accountCreated\":true") != std::string::npos;
  // A server may let only administrators log on locally: the check of the
  // new password then fails, auto-logon stays off, and once the right is
  // granted a second run finishes the switch.
  if (on.exitCode == 1 && on.output.find("(1385)") != std::string::npos) {
    EXPECT_NE(on.output.find("run the same command again"), std::string::npos) << on.output;
    GrantLogOnLocally(kiosk.name, true);
    on = RunCli(command);
  }
  ASSERT_EQ(on.exitCode, 0u) << on.output;
  EXPECT_TRUE(created) << "no account was made";
  EXPECT_NE(on.output.find("\"newPasswordSet\":true"), std::string::npos) << on.output;

  // A standard user in Users (by its SID), whose password never expires.
  USER_INFO_1* info = nullptr;
  ASSERT_EQ(NetUserGetInfo(nullptr, kiosk.name.c_str(), 1, reinterpret_cast<BYTE**>(&info)),
            static_cast<NET_API_STATUS>(NERR_Success));
  EXPECT_EQ(info->usri1_priv, static_cast<DWORD>(USER_PRIV_USER));
  EXPECT_NE(info->usri1_flags & UF_DONT_EXPIRE_PASSWD, 0u);
  NetApiBufferFree(info);
  EXPECT_TRUE(InGroupOfSid(kiosk.name, L"S-1-5-32-545")) << "not a member of Users";
  EXPECT_FALSE(InGroupOfSid(kiosk.name, L"S-1-5-32-544")) << "a member of Administrators";

  // The secret is the account's password: long, never printed, and it signs on.
  std::wstring secret;
  ASSERT_TRUE(ReadSecret(&secret)) << "no LSA secret DefaultPassword";
  EXPECT_GE(secret.size(), 32u);
  EXPECT_EQ(on.output.find(Utf8(secret)), std::string::npos) << "the password was printed";
  const Ran status = RunCli(L"status --verify --json");
  EXPECT_NE(status.output.find("\"verified\":true"), std::string::npos) << status.output;
  EXPECT_EQ(status.output.find(Utf8(secret)), std::string::npos) << "the password was printed";

  // The fleet's next run: nothing changes.
  const auto before = WinlogonValues();
  const Ran again = RunCli(command);
  EXPECT_EQ(again.exitCode, 0u) << again.output;
  EXPECT_NE(again.output.find("{\"changed\":false,"), std::string::npos) << again.output;
  std::wstring stillStored;
  ASSERT_TRUE(ReadSecret(&stillStored));
  EXPECT_TRUE(stillStored == secret) << "a second run set another password";
  EXPECT_TRUE(WinlogonValues() == before) << "a second run wrote Winlogon's values";
  EXPECT_EQ(RunCli(L"check " + kiosk.name + L" --new-password").exitCode, 0u);
  SecureZeroMemory(&secret[0], secret.size() * sizeof(wchar_t));
  SecureZeroMemory(&stillStored[0], stillStored.size() * sizeof(wchar_t));
}

// Both programs carry their manifest: no elevation asked for, Windows 7 to
// 11, no common controls 6; the window's declares dpi awareness.
TEST(Manifest, BothProgramsAskForNoElevationAndNameWindows7To11) {
  for (const std::wstring& program : {Window(), Cli()}) {
    SCOPED_TRACE(Utf8(program));
    const HMODULE image = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(image, nullptr) << GetLastError();
    const HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr) << "no manifest resource 1";
    const HGLOBAL loaded = LoadResource(image, found);
    const std::string manifest(static_cast<const char*>(LockResource(loaded)),
                               SizeofResource(image, found));
    FreeLibrary(image);
    EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"),
              std::string::npos);
    for (const char* os : {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",   // 7
                           "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",   // 8
                           "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",   // 8.1
                           "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})  // 10 and 11
    {
      EXPECT_NE(manifest.find(std::string("<supportedOS Id=\"") + os + "\"/>"), std::string::npos)
          << os;
    }
    EXPECT_EQ(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
    // The window declares its dpi awareness there, as Microsoft recommends
    // (not by a call at start-up); the console program has no window.
    const bool window = program == Window();
    EXPECT_EQ(manifest.find("<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/"
                            "WindowsSettings\">true</dpiAware>") != std::string::npos,
              window);
  }
}

// The manifest's declaration takes effect: the window's process is system
// dpi-aware without any call (Wine shows no difference: its unaware
// programs are not scaled).
TEST(Manifest, TheWindowsProcessIsDpiAwareFromItsStart) {
  NEEDS_REAL_WINDOWS("Wine does not scale a program that is not dpi-aware");
  using GetAwareness = HRESULT(WINAPI*)(HANDLE, int*);
  const HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  ASSERT_NE(shcore, nullptr) << "Windows 8.1 or later has GetProcessDpiAwareness";
  // Through void (*)(), the one cast between function types GCC lets pass.
  const auto getAwareness = reinterpret_cast<GetAwareness>(
      reinterpret_cast<void (*)()>(GetProcAddress(shcore, "GetProcessDpiAwareness")));
  ASSERT_NE(getAwareness, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::wstring line = L"\"" + Window() + L"\"";
  ASSERT_TRUE(CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &process))
      << GetLastError();
  Handle ownProcess(process.hProcess), ownThread(process.hThread);
  // Its window up: the process has read its manifest and started its loop.
  EXPECT_EQ(WaitForInputIdle(process.hProcess, 60000), 0u);
  int awareness = -1;
  EXPECT_EQ(getAwareness(process.hProcess, &awareness), S_OK);
  EXPECT_EQ(awareness, 1) << "PROCESS_SYSTEM_DPI_AWARE";
  TerminateProcess(process.hProcess, 0);
  WaitForSingleObject(process.hProcess, INFINITE);
  FreeLibrary(shcore);
}

// Helper: TakeSwitchLock as this process is; the answer as the exit code.
int TakeSwitchLockAndAnswer() {
  platform::UniqueSwitchLock lock;
  return static_cast<int>(platform::TakeSwitchLock(0, lock.Put()));
}

bool NotVirtualized(HANDLE process) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return false;
  Handle owned(token);
  DWORD enabled = 1;
  DWORD size = 0;
  return GetTokenInformation(token, TokenVirtualizationEnabled, &enabled, sizeof enabled, &size) &&
         enabled == 0;
}

// Helper, run as the standard user: LAPS's legacy policy naming the
// auto-logon account, planted in this user's VirtualStore, must not reach
// velmora-cli's status, which must run without virtualization.
int VirtualStoreStatus(const std::wstring& user) {
  const wchar_t* const stores[] = {
      L"Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\Policies\\Microsoft Services\\AdmPwd",
      L"Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\WOW6432Node\\Policies\\Microsoft "
      L"Services\\AdmPwd",
  };
  for (const wchar_t* store : stores) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, store, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != 0) {
      return kHelperSetUpFailed;
    }
    const DWORD one = 1;
    RegSetValueExW(key, L"AdmPwdEnabled", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one),
                   sizeof one);
    RegSetValueExW(key, L"AdminAccountName", 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(user.c_str()),
                   static_cast<DWORD>((user.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  bool notVirtualized = false;
  const Ran status = Run(L"\"" + Folder(ThisProgram()) + L"\\velmora-cli.exe\" status --json", "",
                         NotVirtualized, &notVirtualized);
  for (const wchar_t* store : stores) RegDeleteTreeW(HKEY_CURRENT_USER, store);
  if (status.output.find("\"warnings\"") == std::string::npos) return kHelperSetUpFailed;
  if (!notVirtualized) return kHelperVirtualized;
  return status.output.find("laps-managed") == std::string::npos ? kHelperOk
                                                                 : kHelperReadTheVirtualStore;
}

}  // namespace

int main(int argc, char** argv) {
  int wideCount = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &wideCount);
  const std::vector<std::wstring> args(wide, wide + wideCount);
  LocalFree(wide);
  if (args.size() > 1 && args[1] == L"--take-switch-lock") return TakeSwitchLockAndAnswer();
  if (args.size() > 2 && args[1] == L"--virtual-store-status") return VirtualStoreStatus(args[2]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
