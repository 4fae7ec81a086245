// The switch lock's kernel objects as Microsoft documents them, across processes.
#include "MemoryWorld.h"

namespace platform::memory {
namespace {

// The lock's kernel objects across processes, as Microsoft documents them:
// a private namespace is found by its boundary (here: whether it carries
// the High label) and alias; only a caller inside the boundary (its token
// holds the Administrators SID, at the label's integrity level or above)
// may make one, and making one while one of the same boundary stands fails
// with ERROR_ALREADY_EXISTS; it goes when its maker destroys or closes it,
// or ends (nobody else opens it). The fallback's mutex under its global
// name: a mutex closed by its holder is abandoned.
struct LockNamespaceObject {
  std::uint32_t label = 0;  // the boundary's integrity label, 0 for none
  int maker = 0;
  bool alive = true;
};
struct LockMutexObject {
  std::string name;
  std::uintptr_t owner = 0;  // the handle that holds it, 0: free
};
struct LockHandle {
  enum Kind { kBoundary, kNamespace, kMutex } kind = kBoundary;
  int process = 0;
  std::size_t object = 0;   // namespace or mutex index
  std::uint32_t label = 0;  // a boundary's
};

struct LockState {
  bool privateNamespaces = true;  // Windows from Vista on; Wine has none
  bool integrityLabels = true;    // Windows 7 on; Wine 8 has none
  int process = kThisProcess;     // who makes the calls now
  std::map<int, std::uint32_t> integrity;  // by process; High when unset
  std::map<int, bool> administrator;       // by process; true when unset
  std::vector<LockNamespaceObject> namespaces;
  std::vector<LockMutexObject> mutexes;
  std::map<std::uintptr_t, LockHandle> handles;
  std::string lastMade;
  std::function<void()> wait;
  std::uintptr_t next = 0xB000;
};

LockState& Lock() {
  static LockState state;
  return state;
}

Status Answered(std::size_t record, Status rc) {
  W().calls[record].result = rc;
  return rc;
}

std::uint32_t IntegrityOf(int process) {
  auto it = Lock().integrity.find(process);
  return it == Lock().integrity.end() ? kIntegrityHigh : it->second;
}

bool AdministratorOf(int process) {
  auto it = Lock().administrator.find(process);
  return it == Lock().administrator.end() || it->second;
}

std::uintptr_t NewHandle(const LockHandle& handle) {
  const std::uintptr_t raw = Lock().next++;
  Lock().handles[raw] = handle;
  return raw;
}

// The namespace a boundary of this label finds, if any.
std::size_t FindNamespace(std::uint32_t label) {
  for (std::size_t i = 0; i < Lock().namespaces.size(); ++i) {
    const LockNamespaceObject& space = Lock().namespaces[i];
    if (space.alive && space.label == label) return i + 1;
  }
  return 0;
}

std::size_t MakeNamespace(int process, std::uint32_t label) {
  Lock().namespaces.push_back({label, process, true});
  Lock().lastMade = "Velmora";
  return NewHandle({LockHandle::kNamespace, process, Lock().namespaces.size() - 1, 0});
}

void CloseHandle(std::uintptr_t raw) {
  auto it = Lock().handles.find(raw);
  if (it == Lock().handles.end()) return;
  const LockHandle handle = it->second;
  Lock().handles.erase(it);
  if (handle.kind == LockHandle::kNamespace) {
    // Its only handle: nobody opens it.
    Lock().namespaces[handle.object].alive = false;
  } else if (handle.kind == LockHandle::kMutex) {
    // Closed while held: abandoned, which a waiter takes.
    LockMutexObject& mutex = Lock().mutexes[handle.object];
    if (mutex.owner == raw) mutex.owner = 0;
  }
}

// The global mutex held by process, as a switch of the fallback holds it.
void HoldGlobalMutexAs(int process) {
  if (Lock().mutexes.empty()) Lock().mutexes.push_back({"Global\\Velmora.Switch", 0});
  const std::uintptr_t raw = NewHandle({LockHandle::kMutex, process, 0, 0});
  if (Lock().mutexes[0].owner == 0) Lock().mutexes[0].owner = raw;
}

}  // namespace

void ResetSwitchLock() { Lock() = LockState(); }

void AsProcess(int process, const std::function<void()>& calls) {
  const int was = Lock().process;
  Lock().process = process;
  calls();
  Lock().process = was;
}

void EndProcess(int process) {
  std::vector<std::uintptr_t> own;
  for (const auto& [raw, handle] : Lock().handles) {
    if (handle.process == process) own.push_back(raw);
  }
  for (std::uintptr_t raw : own) CloseHandle(raw);
}

void SetProcessIntegrity(int process, std::uint32_t level) { Lock().integrity[process] = level; }
void SetProcessAdministrator(int process, bool administrator) {
  Lock().administrator[process] = administrator;
}

void SquatLockNamespace(int process, std::uint32_t label) { MakeNamespace(process, label); }

void HoldSwitchLockElsewhere(bool held) {
  if (!held) {
    EndProcess(kElsewhere);
  } else if (Lock().privateNamespaces) {
    MakeNamespace(kElsewhere, kIntegrityHigh);
  } else {
    HoldGlobalMutexAs(kElsewhere);
  }
}

int SwitchLockHolder() {
  if (const std::size_t space = FindNamespace(kIntegrityHigh)) {
    return Lock().namespaces[space - 1].maker;
  }
  for (const LockMutexObject& mutex : Lock().mutexes) {
    if (mutex.owner != 0) return Lock().handles.at(mutex.owner).process;
  }
  return 0;
}

bool SwitchLockHeld() { return SwitchLockHolder() != 0; }
void OnSwitchLockWait(std::function<void()> wait) { Lock().wait = std::move(wait); }
void SetPrivateNamespaces(bool present) { Lock().privateNamespaces = present; }
void SetIntegrityLabels(bool present) { Lock().integrityLabels = present; }
std::string SwitchLockName() { return Lock().lastMade; }

std::size_t OpenLockHandleCount() {
  std::size_t count = 0;
  for (const auto& [raw, handle] : Lock().handles) {
    if (handle.process == kThisProcess) ++count;
  }
  return count;
}

std::size_t LiveLockNamespaces() {
  std::size_t count = 0;
  for (const LockNamespaceObject& space : Lock().namespaces) count += space.alive ? 1 : 0;
  return count;
}

}  // namespace platform::memory

namespace platform {

using memory::Lock;

Status CreateAdministratorsBoundary(const char16_t* name, LockBoundary* out) {
  *out = {};
  Call call{"CreateAdministratorsBoundary", 0, memory::NarrowName(name), 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  // Wine 8's answer.
  if (!Lock().privateNamespaces) return memory::Answered(kErrorModNotFound);
  *out = static_cast<LockBoundary>(
      memory::NewHandle({memory::LockHandle::kBoundary, Lock().process, 0, 0}));
  return kErrorSuccess;
}

Status AddHighIntegrityLabel(LockBoundary* boundary) {
  Call call{"AddHighIntegrityLabel", memory::Raw(*boundary), {}, 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  if (!Lock().integrityLabels) return memory::Answered(kErrorProcNotFound);
  auto it = Lock().handles.find(memory::Raw(*boundary));
  if (it == Lock().handles.end()) return memory::Answered(kErrorInvalidParameter);
  it->second.label = memory::kIntegrityHigh;
  return kErrorSuccess;
}

void DeleteBoundary(LockBoundary boundary) {
  W().calls.push_back(Call{"DeleteBoundary", memory::Raw(boundary), {}, 0, 0, {}, 0});
  Lock().handles.erase(memory::Raw(boundary));
}

Status CreateLockNamespace(LockBoundary boundary, const char16_t* alias, LockNamespace* out) {
  *out = {};
  Call call{"CreateLockNamespace", memory::Raw(boundary), memory::NarrowName(alias), 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  const std::uint32_t label = Lock().handles.at(memory::Raw(boundary)).label;
  // The caller must be inside the boundary, whoever made the namespace.
  const int process = Lock().process;
  if (!memory::AdministratorOf(process) || label > memory::IntegrityOf(process)) {
    return memory::Answered(kErrorAccessDenied);
  }
  if (memory::FindNamespace(label) != 0) return memory::Answered(kErrorAlreadyExists);
  *out = static_cast<LockNamespace>(memory::MakeNamespace(process, label));
  return kErrorSuccess;
}

void DestroyLockNamespace(LockNamespace space) {
  W().calls.push_back(Call{"DestroyLockNamespace", memory::Raw(space), {}, 0, 0, {}, 0});
  memory::CloseHandle(memory::Raw(space));
}

Status OpenLockMutex(const char16_t* name, LockMutex* out) {
  *out = {};
  const std::string narrow = memory::NarrowName(name);
  Call call{"OpenLockMutex", 0, narrow, 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  if (Lock().mutexes.empty()) Lock().mutexes.push_back({narrow, 0});
  Lock().lastMade = narrow;
  *out = static_cast<LockMutex>(
      memory::NewHandle({memory::LockHandle::kMutex, Lock().process, 0, 0}));
  return kErrorSuccess;
}

Status WaitForLockMutex(LockMutex mutex, std::uint32_t timeoutMs) {
  Call call{"WaitForLockMutex", memory::Raw(mutex), {}, timeoutMs, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  memory::LockState& lock = Lock();
  const std::size_t record = W().calls.size() - 1;
  const int process = lock.process;
  if (lock.mutexes[0].owner != 0 && lock.wait) {
    const auto wait = lock.wait;  // it may set another, and make calls of its own
    wait();
    lock.process = process;
  }
  if (lock.mutexes[0].owner != 0) return memory::Answered(record, kErrorTimeout);
  lock.mutexes[0].owner = memory::Raw(mutex);
  return kErrorSuccess;
}

void ReleaseLockMutex(LockMutex mutex) {
  W().calls.push_back(Call{"ReleaseLockMutex", memory::Raw(mutex), {}, 0, 0, {}, 0});
  if (!Lock().mutexes.empty() && Lock().mutexes[0].owner == memory::Raw(mutex)) {
    Lock().mutexes[0].owner = 0;
  }
}

// The time passes on the clock the time limit reads; what another process
// does meanwhile is the test's wait.
void PauseBeforeRetry(std::uint32_t milliseconds) {
  W().calls.push_back(Call{"PauseBeforeRetry", 0, {}, milliseconds, 0, {}, 0});
  memory::AdvanceTicks(milliseconds);
  memory::LockState& lock = Lock();
  if (lock.wait) {
    const int process = lock.process;
    const auto wait = lock.wait;
    wait();
    lock.process = process;
  }
}

void CloseLockMutex(LockMutex mutex) {
  W().calls.push_back(Call{"CloseLockMutex", memory::Raw(mutex), {}, 0, 0, {}, 0});
  memory::CloseHandle(memory::Raw(mutex));
}

void SetHandleWait(HandleWait /*wait*/) {}

bool LoadDllsFromSystemFolderOnly() { return true; }

}  // namespace platform
