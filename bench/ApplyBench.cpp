// The cost of one Apply against Wine's real registry, against the same
// registry and LSA calls made directly, in interleaved pairs of batches.
//   apply_bench PAIRS BATCH
// Prints one CSV line per batch: name,microseconds_per_apply.
#include "autologon/AutoLogon.h"

#include <windows.h>
#include <ntsecapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kWinlogon = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
constexpr REGSAM kAccess = KEY_WRITE | KEY_WOW64_64KEY;

void RawSet(const char* name, const char* value) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kWinlogon, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      kAccess, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                 static_cast<DWORD>(std::strlen(value) + 1));
  RegCloseKey(key);
}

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
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                    "SOFTWARE\\WOW6432Node\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0,
                    kAccess, &key) != ERROR_SUCCESS) {
    return;
  }
  RegDeleteValueA(key, name);
  RegCloseKey(key);
}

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
  return found && size > 1;
}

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

// The switch lock as the platform takes it: a named mutex whose DACL lets in
// Administrators and SYSTEM only.
HANDLE RawTakeLock() {
  BYTE admins[SECURITY_MAX_SID_SIZE];
  BYTE system[SECURITY_MAX_SID_SIZE];
  alignas(DWORD) BYTE acl[256];
  SECURITY_DESCRIPTOR descriptor;
  DWORD size = sizeof admins;
  CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &size);
  size = sizeof system;
  CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &size);
  auto* list = reinterpret_cast<PACL>(acl);
  InitializeAcl(list, sizeof acl, ACL_REVISION);
  AddAccessAllowedAce(list, ACL_REVISION, MUTEX_ALL_ACCESS, admins);
  AddAccessAllowedAce(list, ACL_REVISION, MUTEX_ALL_ACCESS, system);
  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorDacl(&descriptor, TRUE, list, FALSE);
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
  HANDLE mutex = CreateMutexW(&attributes, FALSE, L"Global\\Velmora.Switch");
  if (mutex != nullptr) WaitForSingleObject(mutex, 10000);
  return mutex;
}

void RawReleaseLock(HANDLE mutex) {
  if (mutex == nullptr) return;
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}

// The same calls Apply makes: the password check, the writes in order ("0"
// first, "1" last) under the switch lock, and either the stop at the first
// failure with the secret deleted, or the reads of what stops auto-logon.
void RawApply() {
  RawRead(kWinlogon, "DefaultDomainName");
  wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  GetComputerNameExW(ComputerNameNetBIOS, computer, &size);
  HANDLE token = nullptr;
  if (LogonUserW(L"bench", computer, L"pw", LOGON32_LOGON_INTERACTIVE, LOGON32_PROVIDER_DEFAULT,
                 &token)) {
    CloseHandle(token);
  }
  HANDLE lock = RawTakeLock();
  RawSet("AutoAdminLogon", "0");
  RawDelete("DefaultPassword");
  RawDelete32("DefaultPassword");
  RawSet("DefaultUserName", "bench");
  LSA_OBJECT_ATTRIBUTES attributes{};
  attributes.Length = sizeof(attributes);
  LSA_HANDLE policy = nullptr;
  wchar_t name[] = L"DefaultPassword";
  LSA_UNICODE_STRING key{sizeof(name) - sizeof(wchar_t), sizeof(name), name};
  NTSTATUS stored = -1;
  if (LsaOpenPolicy(nullptr, &attributes, POLICY_CREATE_SECRET, &policy) == 0) {
    wchar_t data[] = L"pw";
    LSA_UNICODE_STRING secret{sizeof(data) - sizeof(wchar_t), sizeof(data), data};
    stored = LsaStorePrivateData(policy, &key, &secret);
    LsaClose(policy);
  }
  if (stored != 0) {
    // The first failure stops the switch; the stored password is deleted.
    if (LsaOpenPolicy(nullptr, &attributes, POLICY_CREATE_SECRET, &policy) == 0) {
      LsaStorePrivateData(policy, &key, nullptr);
      LsaClose(policy);
    }
    RawReleaseLock(lock);
    return;
  }
  RawSet("ForceAutoLogon", "1");
  RawDelete("AutoLogonCount");
  RawSet("AutoAdminLogon", "1");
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

void VelmoraApply() { autologon::ApplyAutoLogon("bench", "pw", true); }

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
  const int pairs = std::atoi(argv[1]);
  const int batch = std::atoi(argv[2]);
  MicrosecondsPerCall(VelmoraApply, batch);  // warm both paths alike
  MicrosecondsPerCall(RawApply, batch);
  for (int pair = 0; pair < pairs; ++pair) {
    std::printf("velmora,%.3f\n", MicrosecondsPerCall(VelmoraApply, batch));
    std::printf("raw,%.3f\n", MicrosecondsPerCall(RawApply, batch));
  }
  return 0;
}
