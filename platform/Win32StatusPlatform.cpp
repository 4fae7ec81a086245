// The real platform's calls that only velmora-cli makes: standard input and
// Windows' messages, the Security and System logs, and the stored secret.
// A file of its own, so that the window links none of it and imports none
// of what it calls.
#include "Platform.h"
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
EVT_HANDLE ToEvt(Handle handle) {
  return reinterpret_cast<EVT_HANDLE>(static_cast<std::uintptr_t>(handle));
}
template <typename Handle>
Handle FromEvt(EVT_HANDLE handle) {
  return static_cast<Handle>(reinterpret_cast<std::uintptr_t>(handle));
}

template <typename Handle>
struct EvtCloser {
  void operator()(Handle handle) const {
    if (g_evtClose != nullptr) g_evtClose(ToEvt(handle));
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
  decltype(&::EvtClose) close = nullptr;
};

Status LoadEventLogApi(UniqueModule* module, EventLogApi* api) {
  module->Reset(system_dll::Load(L"wevtapi.dll"));
  if (!*module) return static_cast<Status>(::GetLastError());
  const HMODULE dll = module->Get();
  const bool found = Find(dll, "EvtQuery", &api->query) && Find(dll, "EvtNext", &api->next) &&
                     Find(dll, "EvtCreateRenderContext", &api->createRenderContext) &&
                     Find(dll, "EvtRender", &api->render) && Find(dll, "EvtClose", &api->close);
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
    if (api.render(ToEvt(context), ToEvt(record), EvtRenderEventValues,
                   static_cast<DWORD>(buffer->size()), buffer->data(), &used, valueCount)) {
      return kErrorSuccess;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_INSUFFICIENT_BUFFER) return static_cast<Status>(error);
    if (!buffer->Resize(used)) return kErrorOutOfMemory;
  }
  return kErrorMoreData;
}

// Runs xpath on channel in direction and hands each event's values of
// paths to onEvent until it answers false or the events end.
template <std::size_t N, typename OnEvent>
Status QueryEvents(const EventLogApi& api, const char16_t* channel, const char16_t* xpath,
                   DWORD direction, const char16_t* const (&valuePaths)[N], OnEvent onEvent) {
  if (api.query == nullptr || api.next == nullptr || api.createRenderContext == nullptr ||
      api.render == nullptr) {
    return kErrorProcNotFound;
  }
  ::SetLastError(ERROR_SUCCESS);
  const UniqueQuery query(FromEvt<EventQuery>(
      api.query(nullptr, reinterpret_cast<const wchar_t*>(channel),
                reinterpret_cast<const wchar_t*>(xpath), EvtQueryChannelPath | direction)));
  if (!query) {
    // Wine 8's EvtQuery is a stub that answers null and sets no error.
    const DWORD error = ::GetLastError();
    return error != ERROR_SUCCESS ? static_cast<Status>(error) : kErrorCallNotImplemented;
  }
  // Only after a query that worked: Wine 8 exports EvtCreateRenderContext
  // as a stub that ends the process when called.
  LPCWSTR paths[N];
  for (std::size_t i = 0; i < N; ++i) paths[i] = reinterpret_cast<LPCWSTR>(valuePaths[i]);
  const UniqueRenderContext context(FromEvt<RenderContext>(
      api.createRenderContext(static_cast<DWORD>(N), paths, EvtRenderContextValues)));
  if (!context) return static_cast<Status>(::GetLastError());

  Buffer<char> rendered;
  constexpr DWORD kBatch = 16;
  for (;;) {
    EVT_HANDLE batch[kBatch] = {};
    DWORD returned = 0;
    if (!api.next(ToEvt(query.Get()), kBatch, batch, INFINITE, 0, &returned)) {
      const DWORD error = ::GetLastError();
      return error == ERROR_NO_MORE_ITEMS ? kErrorSuccess : static_cast<Status>(error);
    }
    UniqueRecord records[kBatch];
    for (DWORD i = 0; i < returned && i < kBatch; ++i) {
      records[i].Reset(FromEvt<EventRecord>(batch[i]));
    }
    for (DWORD i = 0; i < returned && i < kBatch; ++i) {
      DWORD valueCount = 0;
      const Status rc = Render(api, context.Get(), records[i].Get(), &rendered, &valueCount);
      if (rc != kErrorSuccess) return rc;
      eventlog::RenderedValue values[N];
      Buffer<char16_t> sidTexts[N];
      const auto* variants = reinterpret_cast<const EVT_VARIANT*>(rendered.data());
      for (std::size_t v = 0; v < N && v < valueCount; ++v) {
        values[v] = ToRendered(variants[v], &sidTexts[v]);
      }
      if (!onEvent(values)) return kErrorSuccess;
    }
    if (returned < kBatch) return kErrorSuccess;
  }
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

Status ReadLogonEvents(std::uint64_t since, LogonEventVisitor visit, void* context) {
  Buffer<char16_t> xpath;
  if (!eventlog::BuildQuery(since, &xpath)) return kErrorOutOfMemory;
  return WithEventLogApi([&](const EventLogApi& api) {
    LogonEvent event;
    return QueryEvents(api, eventlog::kChannel, xpath.c_str(), EvtQueryForwardDirection,
                       eventlog::kValuePaths,
                       [&](const eventlog::RenderedValue (&values)[eventlog::kFieldCount]) {
                         // An event without the fields of a logon is no logon: skipped.
                         return !eventlog::ToLogonEvent(values, &event) || visit(context, event);
                       });
  });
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
