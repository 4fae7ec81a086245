/*
 * Checks the Winlogon values in the 64-bit and 32-bit registry views, searches the registry for
 * copies of a password, and probes the LSA store to learn which text to expect. The Expect
 * functions report through g_report instead of returning a result, so a failed check does not stop
 * the caller. ExpectPasswordNowhere turns the password into byte patterns, has ScanTree collect
 * hits over three walks, and reports them as one check. SwitchValue and
 * ExpectForceAutoLogonWritten take a text such as ExpectedSwitchOnText picks and derive the
 * registry state that goes with it.
 */
#include "Registry.h"

#include "Report.h"
#include "WindowTexts.h"

#include <ntsecapi.h>

#include <cstdio>
#include <cwchar>
#include <vector>

namespace e2e {

using wine_test::kOurValues;
using wine_test::kWinlogon;
using wine_test::Query;
using wine_test::StoredValue;

namespace {

// Walks a whole tree for a value named DefaultPassword, or a value whose name
// or data holds the password in the ANSI code page or in UTF-16.
int g_keysScanned = 0;

// Depth first: a key's values are searched before its subkeys, and hits from the whole tree gather
// in one list. A key that cannot be opened is counted but skipped with its subtree, without a hit.
// Each key stays open through the recursion, so at most 17 handles are held at once, for depths 0
// to 16.
void ScanTree(HKEY root, const std::string& path, REGSAM view,
              const std::vector<std::string>& needles, std::vector<std::string>* hits,
              int depth = 0) {
  ++g_keysScanned;
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.empty() ? nullptr : path.c_str(), 0, KEY_READ | view, &key) !=
      ERROR_SUCCESS) {
    return;
  }
  // The longest value name the registry allows is 16383 characters, so this leaves room for the
  // terminator.
  std::vector<char> name(16384);
  std::vector<BYTE> data(1 << 16);
  for (DWORD i = 0;; ++i) {
    DWORD nameLen = static_cast<DWORD>(name.size());
    DWORD dataLen = static_cast<DWORD>(data.size());
    DWORD type = 0;
    const LONG rc =
        RegEnumValueA(key, i, name.data(), &nameLen, nullptr, &type, data.data(), &dataLen);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    // Only ERROR_NO_MORE_ITEMS ends the loop; other failures skip one index. ERROR_MORE_DATA, here
    // data over 64 KB, goes on with empty bytes, so no needle can match the data.
    if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) continue;
    const std::string valueName(name.data(), nameLen);
    const std::string bytes =
        rc == ERROR_SUCCESS ? std::string(reinterpret_cast<char*>(data.data()), dataLen) : "";
    if (lstrcmpiA(valueName.c_str(), "DefaultPassword") == 0) {
      hits->push_back(path + " : value DefaultPassword");
    }
    // RegEnumValueA hands string types back in the ANSI code page, where the ANSI needle matches;
    // the UTF-16 needle is for raw data such as REG_BINARY.
    for (const std::string& needle : needles) {
      if (valueName.find(needle) != std::string::npos || bytes.find(needle) != std::string::npos) {
        hits->push_back(path + " : " + valueName + " holds the password");
      }
    }
  }
  if (depth < 16) {
    for (DWORD i = 0;; ++i) {
      DWORD nameLen = static_cast<DWORD>(name.size());
      const LONG rc = RegEnumKeyExA(key, i, name.data(), &nameLen, nullptr, nullptr, nullptr,
                                    nullptr);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      if (rc != ERROR_SUCCESS) continue;
      const std::string child(name.data(), nameLen);
      // File types and COM classes: most of the registry, nothing of ours.
      if (lstrcmpiA(child.c_str(), "Classes") == 0) continue;
      // The 32-bit view is walked on its own; this link would walk it again.
      if (lstrcmpiA(child.c_str(), "Wow6432Node") == 0) continue;
      ScanTree(root, path.empty() ? child : path + "\\" + child, view, needles, hits, depth + 1);
    }
  }
  RegCloseKey(key);
}

}  // namespace

std::optional<StoredValue> Winlogon(const char* name, REGSAM view) {
  return Query(HKEY_LOCAL_MACHINE, kWinlogon, name, view);
}

void Preset(const char* name, const std::string& value) {
  wine_test::SetString(HKEY_LOCAL_MACHINE, kWinlogon, name, value, KEY_WOW64_64KEY);
}

void ExpectSz(const char* name, const std::string& text) {
  const auto v = Winlogon(name, KEY_WOW64_64KEY);
  if (!g_report.Check(v.has_value(), std::string(name) + " exists in the 64-bit view")) return;
  g_report.Check(v->type == REG_SZ, std::string(name) + " is REG_SZ (type " +
                                        std::to_string(v->type) + ")");
  // The stored data is expected with its terminator: text "1" must read back as the two bytes 31
  // 00.
  const std::string want = text + std::string(1, '\0');
  g_report.Check(v->data == want, std::string(name) + " bytes are [" + Hex(want) + "], got [" +
                                      Hex(v->data) + "]");
}

void ExpectAbsent(const char* name) {
  const auto v = Winlogon(name, KEY_WOW64_64KEY);
  g_report.Check(!v.has_value(), std::string(name) + " is absent from the 64-bit view" +
                                     (v ? " (holds [" + Hex(v->data) + "])" : std::string()));
}

void ExpectNothingIn32BitView() {
  for (const char* name : kOurValues) {
    g_report.Check(!Winlogon(name, KEY_WOW64_32KEY).has_value(),
                   std::string(name) + " did not land under Wow6432Node");
  }
}

void ExpectNothingWritten() {
  for (const char* name : kOurValues) ExpectAbsent(name);
  ExpectNothingIn32BitView();
}

void ExpectPasswordNowhere(const std::wstring& password) {
  std::vector<std::string> needles;
  std::string ansi(static_cast<size_t>(password.size()) * 2 + 2, '\0');
  const int n = WideCharToMultiByte(CP_ACP, 0, password.c_str(), -1, &ansi[0],
                                    static_cast<int>(ansi.size()), nullptr, nullptr);
  // n counts the terminator, as the input length was -1, so 1 means an empty text and 0 a failed
  // conversion; neither makes a needle.
  if (n > 1) needles.push_back(ansi.substr(0, static_cast<size_t>(n - 1)));
  // Raw UTF-16 bytes without the terminator, so a copy inside longer data matches too. The
  // password must not be empty: find would locate an empty needle in every value.
  needles.emplace_back(reinterpret_cast<const char*>(password.data()),
                       password.size() * sizeof(wchar_t));
  std::vector<std::string> hits;
  g_report.Line("scanning the registry for the password");
  // A walk of all HKLM\SOFTWARE takes minutes under qemu: the Winlogon key in
  // both views and the whole of HKCU\Software are what a program could touch.
  for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    ScanTree(HKEY_LOCAL_MACHINE, kWinlogon, view, needles, &hits);
  }
  ScanTree(HKEY_CURRENT_USER, "Software", 0, needles, &hits);
  g_report.Line("scanned " + std::to_string(g_keysScanned) + " keys");
  std::string where;
  for (const auto& h : hits) where += "\n         " + h;
  g_report.Check(hits.empty(),
                 "no DefaultPassword value and no copy of the password under Winlogon (both "
                 "views) or HKCU\\Software" + where);
}

// Probes in up to two steps. Deleting a secret settles the answer unless the status is object name
// not found; then a one-letter secret is stored, and that status decides. rc keeps the status of
// LsaOpenPolicy if the first open fails, so a refused open goes through the same comparisons as a
// refused store.
const wchar_t* ExpectedSwitchOnText() {
  LSA_OBJECT_ATTRIBUTES attributes{};
  attributes.Length = sizeof(attributes);
  LSA_HANDLE policy = nullptr;
  NTSTATUS rc = LsaOpenPolicy(nullptr, &attributes, POLICY_CREATE_SECRET, &policy);
  if (rc == 0) {
    wchar_t name[] = L"VelmoraE2EProbe";
    // Lengths are in bytes: 30 for the 15 characters, 32 with the terminator.
    LSA_UNICODE_STRING key{static_cast<USHORT>(sizeof(name) - sizeof(wchar_t)),
                           static_cast<USHORT>(sizeof(name)), name};
    rc = LsaStorePrivateData(policy, &key, nullptr);  // no data: deletes, leaves nothing
    LsaClose(policy);
  }
  char buf[64];
  std::snprintf(buf, sizeof(buf), "LSA probe: status 0x%08lX", static_cast<unsigned long>(rc));
  g_report.Line(buf);
  constexpr NTSTATUS kStatusObjectNameNotFound = static_cast<NTSTATUS>(0xC0000034L);
  constexpr NTSTATUS kStatusAccessDenied = static_cast<NTSTATUS>(0xC0000022L);
  // Deleting a secret that never existed is the one failure that proves storing works.
  if (rc == 0) return kTextSwitchedOn;
  if (rc == kStatusAccessDenied) return kTextNeedsAdmin;
  if (rc == kStatusObjectNameNotFound) {
    // Wine 8's stub answers this for everything; real LSA answers it for a
    // missing secret. Tell them apart by storing (and then deleting) data.
    attributes = LSA_OBJECT_ATTRIBUTES{};
    attributes.Length = sizeof(attributes);
    if (LsaOpenPolicy(nullptr, &attributes, POLICY_CREATE_SECRET, &policy) != 0) {
      return kTextSwitchOnFailed;
    }
    wchar_t name[] = L"VelmoraE2EProbe";
    wchar_t value[] = L"x";
    LSA_UNICODE_STRING key{static_cast<USHORT>(sizeof(name) - sizeof(wchar_t)),
                           static_cast<USHORT>(sizeof(name)), name};
    LSA_UNICODE_STRING data{static_cast<USHORT>(sizeof(wchar_t)),
                            static_cast<USHORT>(sizeof(value)), value};
    const NTSTATUS stored = LsaStorePrivateData(policy, &key, &data);
    // Removes the probe secret while the policy handle is still open.
    if (stored == 0) LsaStorePrivateData(policy, &key, nullptr);
    LsaClose(policy);
    std::snprintf(buf, sizeof(buf), "LSA probe: storing data gives 0x%08lX",
                  static_cast<unsigned long>(stored));
    g_report.Line(buf);
    if (stored == 0) return kTextSwitchedOn;
    if (stored == kStatusAccessDenied) return kTextNeedsAdmin;
  }
  return kTextSwitchOnFailed;
}

std::string SwitchValue(const wchar_t* expected) {
  // Compares the characters, not the pointers, so an equal text held elsewhere also counts.
  return std::wcscmp(expected, kTextSwitchedOn) == 0 ? "1" : "0";
}

void ExpectForceAutoLogonWritten(const wchar_t* expected) {
  if (SwitchValue(expected) == "1") {
    ExpectSz("ForceAutoLogon", "1");
  } else {
    ExpectAbsent("ForceAutoLogon");
  }
}

}  // namespace e2e
