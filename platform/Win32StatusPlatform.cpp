// The real platform's calls that only velmora-cli makes: standard input and
// Windows' messages, the Security and System logs, and the stored secret.
// A file of its own, so that the window links none of it and imports none
// of what it calls.
#include "Platform.h"
#include "Win32Handle.h"
#include "Win32Lsa.h"

#include <windows.h>
#include <ntsecapi.h>

namespace platform {

// velmora-cli's input and messages

Status InputBytesToWide(std::string_view bytes, Buffer<char16_t>* wide) {
  wide->Clear();
  if (bytes.empty()) return kErrorSuccess;
  if (!win32::FitsInt(bytes.size())) return kErrorInvalidParameter;
  UINT codePage = ::GetConsoleCP();
  if (codePage == 0) codePage = CP_ACP;
  const int srcLen = static_cast<int>(bytes.size());
  // A substituted character would store another password than the one sent.
  const int needed =
      ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), srcLen, nullptr, 0);
  if (needed <= 0) return kErrorNoUnicodeTranslation;
  if (!wide->Resize(static_cast<std::size_t>(needed))) return kErrorOutOfMemory;
  const int written = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), srcLen,
                                            reinterpret_cast<wchar_t*>(wide->data()), needed);
  if (written != needed) {
    wide->Clear();
    return kErrorNoUnicodeTranslation;
  }
  return kErrorSuccess;
}

Status Utf8ToWide(std::string_view utf8, std::uint32_t flags, Buffer<char16_t>* wide) {
  wide->Clear();
  if (utf8.empty()) return kErrorSuccess;
  if (!win32::FitsInt(utf8.size())) return kErrorInvalidParameter;
  const int srcLen = static_cast<int>(utf8.size());
  const int needed = ::MultiByteToWideChar(CP_UTF8, flags, utf8.data(), srcLen, nullptr, 0);
  if (needed <= 0) {
    return ::GetLastError() == ERROR_NO_UNICODE_TRANSLATION ? kErrorNoUnicodeTranslation
                                                            : kErrorInvalidParameter;
  }
  if (!wide->Resize(static_cast<std::size_t>(needed))) return kErrorOutOfMemory;
  const int written = ::MultiByteToWideChar(CP_UTF8, flags, utf8.data(), srcLen,
                                            reinterpret_cast<wchar_t*>(wide->data()), needed);
  if (written != needed) {
    wide->Clear();
    return kErrorNoUnicodeTranslation;
  }
  return kErrorSuccess;
}

Status WideToUtf8(std::u16string_view wide, Buffer<char>* utf8) {
  utf8->Clear();
  if (wide.empty()) return kErrorSuccess;
  if (!win32::FitsInt(wide.size())) return kErrorInvalidParameter;
  const auto* src = reinterpret_cast<const wchar_t*>(wide.data());
  const int srcLen = static_cast<int>(wide.size());
  const int needed = ::WideCharToMultiByte(CP_UTF8, 0, src, srcLen, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return kErrorInvalidParameter;
  if (!utf8->Resize(static_cast<std::size_t>(needed))) return kErrorOutOfMemory;
  const int written =
      ::WideCharToMultiByte(CP_UTF8, 0, src, srcLen, utf8->data(), needed, nullptr, nullptr);
  if (written != needed) {
    utf8->Clear();
    return kErrorInvalidParameter;
  }
  return kErrorSuccess;
}

Status SystemMessage(Status error, std::uint16_t language, Buffer<char16_t>* text) {
  text->Clear();
  constexpr DWORD kFlags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                           FORMAT_MESSAGE_MAX_WIDTH_MASK;
  wchar_t local[512];
  DWORD got = ::FormatMessageW(kFlags, nullptr, error, language, local,
                               sizeof(local) / sizeof(local[0]), nullptr);
  // A system without that language's messages gives them in its own.
  if (got == 0 && language != 0) {
    got = ::FormatMessageW(kFlags, nullptr, error, 0, local, sizeof(local) / sizeof(local[0]),
                           nullptr);
  }
  if (got == 0) {
    const DWORD last = ::GetLastError();
    return last != 0 ? static_cast<Status>(last) : kErrorInvalidParameter;
  }
  while (got > 0 && (local[got - 1] == L' ' || local[got - 1] == L'\r' ||
                     local[got - 1] == L'\n')) {
    --got;
  }
  return text->Assign(std::u16string_view(reinterpret_cast<const char16_t*>(local), got))
             ? kErrorSuccess
             : kErrorOutOfMemory;
}

}  // namespace platform

// ---------------------------------------------------------------------------
// The Security log's logon events.
//
// wevtapi.dll is loaded when status reads the log, from the system folder
// only: a normal import would let the loader take a wevtapi.dll planted
// beside the program (often in a writable download folder) into an
// elevated process before main, and a system without the DLL could not
// start the program at all instead of saying that the log cannot be read.

#include <winevt.h>

#include <climits>

#include "LogonEventQuery.h"
#include "SystemDll.h"

namespace platform {
namespace {

enum class EventQuery : std::uintptr_t {};
enum class RenderContext : std::uintptr_t {};
enum class EventRecord : std::uintptr_t {};

// EvtClose of the loaded DLL, while it is loaded (one reader at a time: the
// program reads the log once).
BOOL(WINAPI* g_evtClose)(EVT_HANDLE) = nullptr;

template <typename Handle>
struct EvtCloser {
  void operator()(Handle handle) const {
    if (g_evtClose != nullptr) g_evtClose(win32::ToHandle(handle));
  }
};
using system_dll::Find;
using system_dll::UniqueModule;
using UniqueQuery = Unique<EventQuery, EvtCloser<EventQuery>>;
using UniqueRenderContext = Unique<RenderContext, EvtCloser<RenderContext>>;
using UniqueRecord = Unique<EventRecord, EvtCloser<EventRecord>>;

struct EventLogApi {
  decltype(&::EvtQuery) query = nullptr;
  decltype(&::EvtNext) next = nullptr;
  decltype(&::EvtCreateRenderContext) createRenderContext = nullptr;
  decltype(&::EvtRender) render = nullptr;
  decltype(&::EvtSeek) seek = nullptr;
  decltype(&::EvtClose) close = nullptr;
};

Status LoadEventLogApi(UniqueModule* module, EventLogApi* api) {
  module->Reset(system_dll::Load(L"wevtapi.dll"));
  if (!*module) return static_cast<Status>(::GetLastError());
  const HMODULE dll = module->Get();
  const bool found = Find(dll, "EvtQuery", &api->query) && Find(dll, "EvtNext", &api->next) &&
                     Find(dll, "EvtCreateRenderContext", &api->createRenderContext) &&
                     Find(dll, "EvtRender", &api->render) && Find(dll, "EvtSeek", &api->seek) &&
                     Find(dll, "EvtClose", &api->close);
  return found ? kErrorSuccess : kErrorProcNotFound;
}

// sidText holds a SID's text for as long as the value is read.
eventlog::RenderedValue ToRendered(const EVT_VARIANT& variant, Buffer<char16_t>* sidText) {
  eventlog::RenderedValue value;
  if ((variant.Type & EVT_VARIANT_TYPE_ARRAY) != 0) return value;  // none of these fields
  value.type = variant.Type & EVT_VARIANT_TYPE_MASK;
  switch (value.type) {
    case EvtVarTypeString:
      if (variant.StringVal != nullptr) {
        value.text = reinterpret_cast<const char16_t*>(variant.StringVal);
      }
      break;
    case EvtVarTypeSByte:
      value.number = static_cast<std::uint64_t>(static_cast<std::int64_t>(variant.SByteVal));
      break;
    case EvtVarTypeByte: value.number = variant.ByteVal; break;
    case EvtVarTypeInt16: value.number = static_cast<std::uint64_t>(variant.Int16Val); break;
    case EvtVarTypeUInt16: value.number = variant.UInt16Val; break;
    case EvtVarTypeInt32: value.number = static_cast<std::uint64_t>(variant.Int32Val); break;
    case EvtVarTypeUInt32:
    case EvtVarTypeHexInt32: value.number = variant.UInt32Val; break;
    case EvtVarTypeInt64: value.number = static_cast<std::uint64_t>(variant.Int64Val); break;
    case EvtVarTypeUInt64:
    case EvtVarTypeHexInt64: value.number = variant.UInt64Val; break;
    case EvtVarTypeFileTime: value.number = variant.FileTimeVal; break;
    case EvtVarTypeSid:
      // A SID Windows cannot write reads as no SID.
      if (variant.SidVal != nullptr && ::IsValidSid(variant.SidVal) &&
          win32::SidText(variant.SidVal, sidText) == kErrorSuccess) {
        value.text = sidText->view();
      }
      break;
    default: break;
  }
  return value;
}

// The values of kValuePaths for one event, into buffer (grown as needed).
Status Render(const EventLogApi& api, RenderContext context, EventRecord record,
              Buffer<char>* buffer, DWORD* valueCount) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    DWORD used = 0;
    if (api.render(win32::ToHandle(context), win32::ToHandle(record), EvtRenderEventValues,
                   static_cast<DWORD>(buffer->size()), buffer->data(), &used, valueCount)) {
      return kErrorSuccess;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_INSUFFICIENT_BUFFER) return static_cast<Status>(error);
    if (!buffer->Resize(used)) return kErrorOutOfMemory;
  }
  return kErrorMoreData;
}

// One query and the render context of its value paths.
template <std::size_t N>
struct Query {
  UniqueQuery query;
  UniqueRenderContext context;
  Buffer<char> rendered;
  Buffer<char16_t> sidTexts[N];
};

// Runs xpath on channel in direction, with a context that renders paths.
template <std::size_t N>
Status Open(const EventLogApi& api, const char16_t* channel, const char16_t* xpath,
            DWORD direction, const char16_t* const (&paths)[N], Query<N>* out) {
  if (api.query == nullptr || api.next == nullptr || api.createRenderContext == nullptr ||
      api.render == nullptr || api.seek == nullptr) {
    return kErrorProcNotFound;
  }
  const auto query = [&] {
    ::SetLastError(ERROR_SUCCESS);
    out->query.Reset(win32::FromHandle<EventQuery>(
        api.query(nullptr, reinterpret_cast<const wchar_t*>(channel),
                  reinterpret_cast<const wchar_t*>(xpath), EvtQueryChannelPath | direction)));
  };
  query();
  const DWORD error = out->query ? ERROR_SUCCESS : ::GetLastError();
  if (!out->query) {
    // Wine 8's EvtQuery is a stub that answers null and sets no error.
    return error != ERROR_SUCCESS ? static_cast<Status>(error) : kErrorCallNotImplemented;
  }
  // Only after a query that worked: Wine 8 exports EvtCreateRenderContext
  // as a stub that ends the process when called.
  LPCWSTR wide[N];
  for (std::size_t i = 0; i < N; ++i) wide[i] = reinterpret_cast<LPCWSTR>(paths[i]);
  out->context.Reset(win32::FromHandle<RenderContext>(
      api.createRenderContext(static_cast<DWORD>(N), wide, EvtRenderContextValues)));
  return out->context ? kErrorSuccess : static_cast<Status>(::GetLastError());
}

// The values of the next event of the query, read alone; kErrorNoMoreItems
// at the end. They live until the next call.
template <std::size_t N>
Status Next(const EventLogApi& api, Query<N>* query, eventlog::RenderedValue (&values)[N]) {
  EVT_HANDLE next = nullptr;
  DWORD returned = 0;
  if (!api.next(win32::ToHandle(query->query.Get()), 1, &next, INFINITE, 0, &returned)) {
    return static_cast<Status>(::GetLastError());
  }
  const UniqueRecord record(win32::FromHandle<EventRecord>(next));
  if (returned == 0 || !record) return kErrorNoMoreItems;
  DWORD valueCount = 0;
  const Status rc =
      Render(api, query->context.Get(), record.Get(), &query->rendered, &valueCount);
  if (rc != kErrorSuccess) return rc;
  const auto* variants = reinterpret_cast<const EVT_VARIANT*>(query->rendered.data());
  for (std::size_t v = 0; v < N; ++v) {
    values[v] = v < valueCount ? ToRendered(variants[v], &query->sidTexts[v])
                               : eventlog::RenderedValue{};
  }
  return kErrorSuccess;
}

// Runs xpath on channel in direction and hands each event's values of
// paths to onEvent until it answers false or the events end.
template <std::size_t N, typename OnEvent>
Status QueryEvents(const EventLogApi& api, const char16_t* channel, const char16_t* xpath,
                   DWORD direction, const char16_t* const (&valuePaths)[N], OnEvent onEvent) {
  Query<N> query;
  Status rc = Open(api, channel, xpath, direction, valuePaths, &query);
  while (rc == kErrorSuccess) {
    eventlog::RenderedValue values[N];
    rc = Next(api, &query, values);
    if (rc == kErrorSuccess && !onEvent(values)) return kErrorSuccess;
  }
  return rc == kErrorNoMoreItems ? kErrorSuccess : rc;
}

// The number and time of the next record of a query of kRecordValuePaths.
Status NextRecord(const EventLogApi& api, Query<eventlog::kRecordFieldCount>* query,
                  std::uint64_t* number, std::uint64_t* time) {
  eventlog::RenderedValue values[eventlog::kRecordFieldCount];
  const Status rc = Next(api, query, values);
  if (rc != kErrorSuccess) return rc;
  return eventlog::ToRecord(values, number, time) ? kErrorSuccess : kErrorInvalidParameter;
}

Status SeekTo(const EventLogApi& api, EVT_HANDLE query, std::uint64_t position) {
  if (position > static_cast<std::uint64_t>(LLONG_MAX)) return kErrorNotFound;
  if (api.seek(query, static_cast<LONGLONG>(position), nullptr, 0, EvtSeekRelativeToFirst)) {
    return kErrorSuccess;
  }
  const DWORD error = ::GetLastError();
  return error == ERROR_NOT_FOUND || error == ERROR_NO_MORE_ITEMS ? kErrorNotFound
                                                                  : static_cast<Status>(error);
}

// Sets a query of every record of the Security log, oldest first, on record
// number: positions count from the oldest, whose number the first read
// gives; a record dropped meanwhile moves them, which the number read there
// corrects. time is the record's.
Status SeekRecord(const EventLogApi& api, Query<eventlog::kRecordFieldCount>* query,
                  std::uint64_t number, std::uint64_t* time) {
  const EVT_HANDLE handle = win32::ToHandle(query->query.Get());
  std::uint64_t at = 0;
  Status rc = SeekTo(api, handle, 0);
  if (rc == kErrorSuccess) rc = NextRecord(api, query, &at, time);
  if (rc == kErrorNoMoreItems) return kErrorNotFound;
  if (rc != kErrorSuccess) return rc;
  if (number < at) return kErrorNotFound;
  std::uint64_t position = number - at;
  for (int attempt = 0; attempt < 3; ++attempt) {
    rc = SeekTo(api, handle, position);
    if (rc == kErrorSuccess) rc = NextRecord(api, query, &at, time);
    if (rc == kErrorNoMoreItems) return kErrorNotFound;
    if (rc != kErrorSuccess) return rc;
    if (at == number) return SeekTo(api, handle, position);
    if (at < number) {
      position += number - at;
    } else if (position >= at - number) {
      position -= at - number;
    } else {
      return kErrorNotFound;
    }
  }
  return kErrorNotFound;
}

// Loads wevtapi.dll for one read; every handle of the read is closed
// inside read, before the DLL that closes them goes.
template <typename Read>
Status WithEventLogApi(Read read) {
  UniqueModule module;
  EventLogApi api;
  Status rc = LoadEventLogApi(&module, &api);
  if (rc != kErrorSuccess) return rc;
  g_evtClose = api.close;
  rc = read(api);
  g_evtClose = nullptr;
  return rc;
}

}  // namespace

Status SecurityLogSpan(std::uint64_t* oldest, std::uint64_t* newest) {
  *oldest = *newest = 0;
  return WithEventLogApi([&](const EventLogApi& api) {
    std::uint64_t time = 0;
    for (const DWORD direction : {EvtQueryForwardDirection, EvtQueryReverseDirection}) {
      Query<eventlog::kRecordFieldCount> query;
      Status rc = Open(api, eventlog::kChannel, u"*", direction, eventlog::kRecordValuePaths,
                       &query);
      if (rc == kErrorSuccess) {
        rc = NextRecord(api, &query, direction == EvtQueryForwardDirection ? oldest : newest,
                        &time);
      }
      if (rc != kErrorSuccess) return rc;
    }
    return kErrorSuccess;
  });
}

Status SecurityRecordTime(std::uint64_t number, std::uint64_t* time) {
  *time = 0;
  return WithEventLogApi([&](const EventLogApi& api) {
    Query<eventlog::kRecordFieldCount> query;
    const Status rc = Open(api, eventlog::kChannel, u"*", EvtQueryForwardDirection,
                           eventlog::kRecordValuePaths, &query);
    return rc == kErrorSuccess ? SeekRecord(api, &query, number, time) : rc;
  });
}

Status ReadSecurityRecords(std::uint64_t number, LogonEventVisitor visit, void* context) {
  Buffer<char16_t> xpath;
  if (!eventlog::StartUpLogonQuery(number, &xpath)) return kErrorOutOfMemory;
  return WithEventLogApi([&](const EventLogApi& api) {
    LogonEvent event;
    return QueryEvents(api, eventlog::kChannel, xpath.c_str(), EvtQueryForwardDirection,
                       eventlog::kValuePaths,
                       [&](const eventlog::RenderedValue (&values)[eventlog::kFieldCount]) {
                         // One the query let through that reads as no logon
                         // is handed on as such.
                         if (!eventlog::ToLogonEvent(values, &event)) event = LogonEvent{};
                         return visit(context, event);
                       });
  });
}

namespace {

enum class ProcessToken : std::uintptr_t {};
struct TokenCloser {
  void operator()(ProcessToken token) const { ::CloseHandle(win32::ToHandle(token)); }
};

Status AdjustSecurityPrivilege(DWORD attributes, bool* wasEnabled) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY,
                          &token)) {
    return static_cast<Status>(::GetLastError());
  }
  const Unique<ProcessToken, TokenCloser> owned(win32::FromHandle<ProcessToken>(token));
  TOKEN_PRIVILEGES wanted{};
  wanted.PrivilegeCount = 1;
  wanted.Privileges[0].Attributes = attributes;
  if (!::LookupPrivilegeValueW(nullptr, L"SeSecurityPrivilege", &wanted.Privileges[0].Luid)) {
    return static_cast<Status>(::GetLastError());
  }
  TOKEN_PRIVILEGES before{};
  DWORD size = sizeof before;
  // Succeeds with ERROR_NOT_ALL_ASSIGNED when the token lacks it.
  if (!::AdjustTokenPrivileges(token, FALSE, &wanted, sizeof before, &before, &size)) {
    return static_cast<Status>(::GetLastError());
  }
  const DWORD error = ::GetLastError();
  if (error != ERROR_SUCCESS) return static_cast<Status>(error);
  // The previous state lists only what changed: nothing, when it was so.
  *wasEnabled = before.PrivilegeCount == 0 ||
                (before.Privileges[0].Attributes & SE_PRIVILEGE_ENABLED) != 0;
  return kErrorSuccess;
}

}  // namespace

Status EnableSecurityPrivilege(bool* wasEnabled) {
  *wasEnabled = false;
  return AdjustSecurityPrivilege(SE_PRIVILEGE_ENABLED, wasEnabled);
}

void DisableSecurityPrivilege() {
  bool ignored = false;
  AdjustSecurityPrivilege(0, &ignored);
}

Status ReadStartEvents(StartEventVisitor visit, void* context) {
  return WithEventLogApi([&](const EventLogApi& api) {
    return QueryEvents(api, eventlog::kStartChannel, eventlog::kStartQuery,
                       EvtQueryReverseDirection, eventlog::kStartValuePaths,
                       [&](const eventlog::RenderedValue (&values)[eventlog::kStartFieldCount]) {
                         StartEvent event;
                         return !eventlog::ToStartEvent(values, &event) || visit(context, event);
                       });
  });
}

std::uint32_t SystemBuildNumber() {
  // ntdll is in every process; RtlGetVersion is not in the import library.
  using GetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
  GetVersionFunction getVersion = nullptr;
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr || !system_dll::Find(ntdll, "RtlGetVersion", &getVersion)) return 0;
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  return getVersion(&version) == 0 ? version.dwBuildNumber : 0;
}

std::uint64_t BootTime() {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  const std::uint64_t time =
      static_cast<std::uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime;
  const std::uint64_t sinceStart = ::GetTickCount64() * 10000;
  return sinceStart < time ? time - sinceStart : 0;
}

// ---------------------------------------------------------------------------
// The stored secret, read for status and check.

namespace {

// The LSA's copy of a secret: wiped before it goes back.
struct LsaSecretFree {
  void operator()(PLSA_UNICODE_STRING secret) const {
    if (secret->Buffer != nullptr) {
      const USHORT size = secret->MaximumLength > secret->Length ? secret->MaximumLength
                                                                 : secret->Length;
      ::SecureZeroMemory(secret->Buffer, size);
    }
    ::LsaFreeMemory(secret);
  }
};
using UniqueLsaSecret = Unique<PLSA_UNICODE_STRING, LsaSecretFree>;

Status RetrieveSecret(LsaHandle policy, std::u16string_view name, UniqueLsaSecret* secret) {
  if (!win32::FitsLsaString(name)) return kErrorInvalidParameter;
  LSA_UNICODE_STRING keyName = win32::LsaString(name);
  return win32::FromNtStatus(
      ::LsaRetrievePrivateData(win32::ToLsa(policy), &keyName, secret->Put()));
}

}  // namespace

Status LsaSecretSize(LsaHandle policy, std::u16string_view name, std::uint32_t* bytes) {
  *bytes = 0;
  UniqueLsaSecret secret;
  const Status rc = RetrieveSecret(policy, name, &secret);
  if (rc == kErrorSuccess && secret) *bytes = secret.Get()->Length;
  return rc;
}

Status LsaRetrieveSecret(LsaHandle policy, std::u16string_view name, Buffer<char16_t>* data) {
  data->Clear();
  UniqueLsaSecret secret;
  const Status rc = RetrieveSecret(policy, name, &secret);
  if (rc != kErrorSuccess || !secret || secret.Get()->Buffer == nullptr) return rc;
  const std::u16string_view text(reinterpret_cast<const char16_t*>(secret.Get()->Buffer),
                                 secret.Get()->Length / sizeof(WCHAR));
  return data->Assign(text) ? kErrorSuccess : kErrorOutOfMemory;
}

void WipeSecret(Buffer<char16_t>* copy) {
  if (copy->data() != nullptr) ::SecureZeroMemory(copy->data(), copy->size() * sizeof(char16_t));
  copy->Clear();
}

}  // namespace platform

// ---------------------------------------------------------------------------
// What else may sign on through Winlogon's values.

namespace platform {

Status AnyValueBelow(Key key, std::uint32_t depth, bool* found) {
  *found = false;
  const HKEY hkey = static_cast<HKEY>(win32::ToHandle(key));
  DWORD subKeys = 0;
  DWORD values = 0;
  LONG rc = ::RegQueryInfoKeyW(hkey, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr,
                               &values, nullptr, nullptr, nullptr, nullptr);
  if (rc != ERROR_SUCCESS) return static_cast<Status>(rc);
  if (values > 0) {
    *found = true;
    return kErrorSuccess;
  }
  if (depth == 0) return kErrorSuccess;
  for (DWORD i = 0; i < subKeys && !*found; ++i) {
    wchar_t name[256];  // a key name's limit, with its NUL
    DWORD length = 256;
    rc = ::RegEnumKeyExW(hkey, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;  // one deleted meanwhile
    if (rc != ERROR_SUCCESS) return static_cast<Status>(rc);
    HKEY child = nullptr;
    rc = ::RegOpenKeyExW(hkey, name, 0, KEY_READ | KEY_WOW64_64KEY, &child);
    if (rc == ERROR_FILE_NOT_FOUND) continue;
    if (rc != ERROR_SUCCESS) return static_cast<Status>(rc);
    const UniqueKey owned(win32::FromHandle<Key>(child));
    const Status below = AnyValueBelow(owned.Get(), depth - 1, found);
    if (below != kErrorSuccess) return below;
  }
  return kErrorSuccess;
}

}  // namespace platform

// ---------------------------------------------------------------------------
// The newest record of a switch in the Application log.

#include "SwitchEventQuery.h"

namespace platform {

Status ReadNewestSwitchEvent(SwitchEvent* event) {
  *event = SwitchEvent{};
  bool found = false;
  int read = 0;
  const Status rc = WithEventLogApi([&](const EventLogApi& api) {
    return QueryEvents(api, eventlog::kSwitchChannel, eventlog::kSwitchQuery,
                       EvtQueryReverseDirection, eventlog::kSwitchValuePaths,
                       [&](const eventlog::RenderedValue (&values)[eventlog::kSwitchFieldCount]) {
                         // The newest that reads as a switch; the query ends there.
                         found = eventlog::ToSwitchEvent(values, event);
                         return !found && ++read < eventlog::kSwitchEventsRead;
                       });
  });
  if (rc != kErrorSuccess) return rc;
  return found ? kErrorSuccess : kErrorNoMoreItems;
}

}  // namespace platform
