// The cost of one Apply against Wine's real registry, against the same
// registry and LSA calls made directly, in interleaved pairs of batches.
//   apply_bench PAIRS BATCH
// Prints one CSV line per batch: name,microseconds_per_apply.
#include "autologon/AutoLogon.h"
#include "autologon/SwitchPlan.h"

#include <windows.h>
#include <ntsecapi.h>
#include <sddl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

// KEY_WOW64_64KEY makes each open below that uses kAccess land in the 64-bit view, even from a
// 32-bit build.
constexpr const char* kWinlogon = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
constexpr REGSAM kAccess = KEY_WRITE | KEY_WOW64_64KEY;

// Opens and closes the key for this one value, so every call in RawApply carries that cost. The
// key is created when it is absent, and a failure to open leaves the value unwritten without
// telling the caller.
void RawSet(const char* name, const char* value) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kWinlogon, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      kAccess, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  // A REG_SZ length counts bytes with the terminating null: "bench" is written as 6.
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                 static_cast<DWORD>(std::strlen(value) + 1));
  RegCloseKey(key);
}

// True means that the key could be opened, not that the value was there; deleting an absent value
// passes unnoticed, and RawApply ignores the result.
bool RawDelete(const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kWinlogon, 0, kAccess, &key) != ERROR_SUCCESS) {
    return false;
  }
  RegDeleteValueA(key, name);
  RegCloseKey(key);
  return true;
}

// The 32-bit view's Winlogon, by its physical name.
void RawDelete32(const char* name) {
  // The path already names WOW6432Node, so it is opened in the 64-bit view through kAccess and no
  // redirection is applied on top.
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                    "SOFTWARE\\WOW6432Node\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0,
                    kAccess, &key) != ERROR_SUCCESS) {
    return;
  }
  RegDeleteValueA(key, name);
  RegCloseKey(key);
}

// Tells whether a value holds more than an empty string.
bool RawRead(const char* path, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ | KEY_WOW64_64KEY, &key) !=
      ERROR_SUCCESS) {
    return false;
  }
  char data[256];
  DWORD size = sizeof data;
  DWORD type = 0;
  const bool found = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data),
                                      &size) == ERROR_SUCCESS;
  RegCloseKey(key);
  // An empty ANSI string is stored as 1 byte, its null, so size > 1 counts it as absent. A "0" is
  // stored as 2 bytes and counts as present.
  return found && size > 1;
}

// Asks the key for its number of values without reading them. A missing key and a key that holds
// only subkeys both give false.
bool RawKeyHasValues(const char* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ | KEY_WOW64_64KEY, &key) !=
      ERROR_SUCCESS) {
    return false;
  }
  DWORD values = 0;
  FILETIME written{};
  const bool any = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    &values, nullptr, nullptr, nullptr, &written) ==
                       ERROR_SUCCESS &&
                   values > 0;
  RegCloseKey(key);
  return any;
}

// The switch lock as the platform takes it: a private namespace where the
// system has them, else (Wine) the global name; both with the one SDDL
// descriptor that lets in Administrators and SYSTEM only.
HANDLE RawTakeLock() {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;GA;;;BA)(A;;GA;;;SY)",
                                                       SDDL_REVISION_1, &descriptor, nullptr);
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  const wchar_t* name = L"Global\\Velmora.Switch";
  HANDLE boundary = CreateBoundaryDescriptorW(L"Velmora", 0);
  if (boundary != nullptr) {
    BYTE admins[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof admins;
    CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &size);
    AddSIDToBoundaryDescriptor(&boundary, admins);
    // The High label, looked up at run time as Velmora does.
    using AddLabel = BOOL(WINAPI*)(HANDLE*, PSID);
    const auto addLabel = reinterpret_cast<AddLabel>(reinterpret_cast<void*>(GetProcAddress(
        GetModuleHandleW(L"kernel32.dll"), "AddIntegrityLabelToBoundaryDescriptor")));
    if (addLabel != nullptr) {
      BYTE label[SECURITY_MAX_SID_SIZE];
      DWORD labelSize = sizeof label;
      if (CreateWellKnownSid(WinHighLabelSid, nullptr, label, &labelSize)) addLabel(&boundary, label);
    }
    HANDLE space = CreatePrivateNamespaceW(&attributes, boundary, L"Velmora");
    if (space == nullptr) space = OpenPrivateNamespaceW(boundary, L"Velmora");
    if (space != nullptr) ClosePrivateNamespace(space, 0);
    DeleteBoundaryDescriptor(boundary);
    name = L"Velmora\\Switch";
  }
  HANDLE mutex = CreateMutexW(&attributes, FALSE, name);
  LocalFree(descriptor);
  if (mutex != nullptr) WaitForSingleObject(mutex, 10000);
  return mutex;
}

// Accepts the null that RawTakeLock returns when the mutex could not be created. A mutex belongs
// to a thread, so this must run on the thread that took it.
void RawReleaseLock(HANDLE mutex) {
  if (mutex == nullptr) return;
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}

// The record of the switch: the source's registration checked, who runs
// this, and one event in the Application log.
void RawRecord() {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                      L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Velmora", 0,
                      nullptr, REG_OPTION_NON_VOLATILE, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                      &key, nullptr) == ERROR_SUCCESS) {
    wchar_t file[MAX_PATH + 1];
    DWORD bytes = sizeof file;
    DWORD type = 0;
    RegQueryValueExW(key, L"EventMessageFile", nullptr, &type, reinterpret_cast<BYTE*>(file),
                     &bytes);
    DWORD types = 0;
    bytes = sizeof types;
    RegQueryValueExW(key, L"TypesSupported", nullptr, &type, reinterpret_cast<BYTE*>(&types),
                     &bytes);
    RegCloseKey(key);
  }
  alignas(TOKEN_USER) BYTE user[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  PSID sid = nullptr;
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    DWORD size = 0;
    if (GetTokenInformation(token, TokenUser, user, sizeof user, &size)) {
      sid = reinterpret_cast<TOKEN_USER*>(user)->User.Sid;
    }
    CloseHandle(token);
  }
  wchar_t account[256];
  wchar_t domain[256];
  DWORD accountSize = 256;
  DWORD domainSize = 256;
  SID_NAME_USE use = SidTypeUnknown;
  if (sid != nullptr) {
    LookupAccountSidW(nullptr, sid, account, &accountSize, domain, &domainSize, &use);
  }
  // The user signed in to the session, as the record names it.
  if (HMODULE wts = LoadLibraryExW(L"wtsapi32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
    using Query = BOOL(WINAPI*)(HANDLE, DWORD, int, LPWSTR*, DWORD*);
    using Free = void(WINAPI*)(PVOID);
    const auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(wts, "WTSQuerySessionInformationW")));
    const auto free = reinterpret_cast<Free>(reinterpret_cast<void*>(GetProcAddress(wts, "WTSFreeMemory")));
    for (int info : {5, 7}) {  // WTSUserName, WTSDomainName
      LPWSTR text = nullptr;
      DWORD bytes = 0;
      if (query != nullptr && free != nullptr &&
          query(nullptr, static_cast<DWORD>(-1), info, &text, &bytes)) {
        free(text);
      }
    }
    FreeLibrary(wts);
  }
  HANDLE source = RegisterEventSourceW(nullptr, L"Velmora");
  if (source == nullptr) return;
  const wchar_t* strings[] = {L"Automatic logon was switched on for TESTPC\\bench.", L"Velmora",
                              account, L"TESTPC\\bench", L"", L"", L""};
  ReportEventW(source, EVENTLOG_INFORMATION_TYPE, 0, 1, sid, 7, 0, strings, nullptr);
  DeregisterEventSource(source);
}

// The same calls Apply makes: the password check, the writes in order ("0"
// first, "1" last) under the switch lock, and either the stop at the first
// failure with the secret deleted, or the reads of what stops auto-logon.
void RawStore(const wchar_t* password) {
  LSA_OBJECT_ATTRIBUTES attributes{};
  attributes.Length = sizeof(attributes);
  LSA_HANDLE policy = nullptr;
  wchar_t name[] = L"DefaultPassword";
  LSA_UNICODE_STRING key{sizeof(name) - sizeof(wchar_t), sizeof(name), name};
  if (LsaOpenPolicy(nullptr, &attributes, POLICY_CREATE_SECRET, &policy) != 0) return;
  wchar_t data[16];
  std::wcsncpy(data, password, 15);
  data[15] = L'\0';
  const USHORT bytes = static_cast<USHORT>(std::wcslen(data) * sizeof(wchar_t));
  LSA_UNICODE_STRING secret{bytes, static_cast<USHORT>(bytes + sizeof(wchar_t)), data};
  LsaStorePrivateData(policy, &key, &secret);
  LsaClose(policy);
}

void RawDeleteSecret() {
  LSA_OBJECT_ATTRIBUTES attributes{};
  attributes.Length = sizeof(attributes);
  LSA_HANDLE policy = nullptr;
  wchar_t name[] = L"DefaultPassword";
  LSA_UNICODE_STRING key{sizeof(name) - sizeof(wchar_t), sizeof(name), name};
  if (LsaOpenPolicy(nullptr, &attributes, POLICY_CREATE_SECRET, &policy) != 0) return;
  LsaStorePrivateData(policy, &key, nullptr);
  LsaClose(policy);
}

// The switch's own plan, carried out with bare calls: the order cannot drift
// from what Velmora does.
void RawCarry(const autologon::PlannedStep& step) {
  const autologon::WinlogonValueRow& row = autologon::RowOf(step.value);
  char text[16];
  std::snprintf(text, sizeof text, "%.*s", static_cast<int>(step.text.size()), step.text.data());
  switch (step.action) {
    case autologon::StepAction::Write:
      if (row.type == REG_DWORD) {
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kWinlogon, 0, nullptr, REG_OPTION_NON_VOLATILE,
                            kAccess, nullptr, &key, nullptr) == ERROR_SUCCESS) {
          const DWORD number = step.number;
          RegSetValueExA(key, row.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                         sizeof number);
          RegCloseKey(key);
        }
      } else {
        RawSet(row.name, text);
      }
      return;
    case autologon::StepAction::Delete:
      if (step.view32) {
        RawDelete32(row.name);
      } else {
        RawDelete(row.name);
      }
      return;
    case autologon::StepAction::StoreSecret: RawStore(L"pw"); return;
    case autologon::StepAction::DeleteSecret: RawDeleteSecret(); return;
  }
}

void RawApply() {
  // One switch at a time: what stands is read, and the password checked,
  // under the lock.
  HANDLE lock = RawTakeLock();
  static const wchar_t* const kValues[] = {L"AutoAdminLogon", L"DefaultUserName",
                                           L"DefaultDomainName", L"DefaultPassword",
                                           L"ForceAutoLogon", L"AutoLogonCount",
                                           L"LegalNoticeCaption", L"LegalNoticeText"};
  for (const wchar_t* path :
       {L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon",
        L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon"}) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ | KEY_WOW64_64KEY, &key) !=
        ERROR_SUCCESS) {
      continue;
    }
    for (const wchar_t* value : kValues) {
      wchar_t data[256];
      DWORD bytes = sizeof data;
      DWORD type = 0;
      RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(data), &bytes);
    }
    RegCloseKey(key);
  }
  RawRead(kWinlogon, "DefaultDomainName");
  wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  GetComputerNameExW(ComputerNameNetBIOS, computer, &size);
  HANDLE token = nullptr;
  if (LogonUserW(L"bench", computer, L"pw", LOGON32_LOGON_INTERACTIVE, LOGON32_PROVIDER_DEFAULT,
                 &token)) {
    CloseHandle(token);
  }
  autologon::SwitchOnWrites writes;
  writes.userName = "bench";
  writes.logOnAgainAfterLogOff = true;
  autologon::SwitchPlan plan;
  autologon::PlanSwitchOn(writes, &plan);
  for (std::size_t i = 0; i < plan.count; ++i) RawCarry(plan.steps[i]);
  RawRecord();
  RawReleaseLock(lock);
  constexpr const char* kPolicy = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
  for (const char* path : {kWinlogon, kPolicy}) {
    if (RawRead(path, "LegalNoticeCaption") || RawRead(path, "LegalNoticeText")) return;
  }
  if (RawKeyHasValues("SYSTEM\\CurrentControlSet\\Control\\EAS\\Policies")) return;
  if (RawRead("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Authentication\\Credential "
              "Providers\\{60b78e88-ead8-445c-9cfd-0b87f74ea6cd}",
              "Disabled")) {
    return;
  }
  RawRead(kPolicy, "ExcludedCredentialProviders");
}

// Gives the call the plain signature that MicrosecondsPerCall takes, with the name and password
// that RawApply uses.
void VelmoraApply() { autologon::ApplyAutoLogon("bench", "pw", true); }

// Averages over a whole batch: 5,000,000 ticks at 10,000,000 per second for 100 calls are 0.5 s,
// or 5000 microseconds each. batch divides the result, so it must be above 0.
double MicrosecondsPerCall(void (*apply)(), int batch) {
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  for (int i = 0; i < batch; ++i) apply();
  QueryPerformanceCounter(&end);
  return static_cast<double>(end.QuadPart - start.QuadPart) * 1e6 /
         static_cast<double>(frequency.QuadPart) / batch;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: apply_bench PAIRS BATCH\n");
    return 2;
  }
  // Text that is no number becomes 0, and 0 pairs print nothing.
  const int pairs = std::atoi(argv[1]);
  const int batch = std::atoi(argv[2]);
  MicrosecondsPerCall(VelmoraApply, batch);  // warm both paths alike
  MicrosecondsPerCall(RawApply, batch);
  // Each round prints one line for each side, so PAIRS 3 gives 6 lines.
  for (int pair = 0; pair < pairs; ++pair) {
    std::printf("velmora,%.3f\n", MicrosecondsPerCall(VelmoraApply, batch));
    std::printf("raw,%.3f\n", MicrosecondsPerCall(RawApply, batch));
  }
  return 0;
}
