// The switch lock's kernel objects as Microsoft documents them, across processes.
#include "MemoryWorld.h"

namespace platform::memory {
namespace {

// The lock's kernel objects across processes, as Microsoft documents them:
// a private namespace is found by its boundary (here: whether it carries
// the High label) and alias; a process can make one only at its own
// integrity level or below; once its maker closes it or ends, it can no
// longer be opened and a new one may be made, while the objects already
// open in it keep working. A mutex closed by its holder is abandoned.
struct LockNamespaceObject {
  std::uint32_t label = 0;  // the boundary's integrity label, 0 for none
  int maker = 0;
  bool alive = true;  // can be found by Create and Open
};
struct LockMutexObject {
  std::string name;
  std::size_t space = 0;        // index + 1 into namespaces; 0: global
  std::uintptr_t owner = 0;     // the handle that holds it, 0: free
};
struct LockHandle {
  enum Kind { kBoundary, kNamespace, kMutex } kind = kBoundary;
  int process = 0;
  std::size_t object = 0;      // namespace or mutex index
  std::uint32_t label = 0;     // a boundary's
};

struct LockState {
  bool privateNamespaces = true;  // Windows from Vista on; Wine has none
  bool integrityLabels = true;    // Windows 7 on; Wine 8 has none
  int process = kThisProcess;     // who makes the calls now
  std::map<int, std::uint32_t> integrity;  // by process; High when unset
  std::vector<LockNamespaceObject> namespaces;
  std::vector<LockMutexObject> mutexes;
  std::map<std::uintptr_t, LockHandle> handles;
  std::string mutexName;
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

void CloseHandle(std::uintptr_t raw, bool destroy) {
  auto it = Lock().handles.find(raw);
  if (it == Lock().handles.end()) return;
  const LockHandle handle = it->second;
  Lock().handles.erase(it);
  if (handle.kind == LockHandle::kNamespace) {
    LockNamespaceObject& space = Lock().namespaces[handle.object];
    if (destroy || space.maker == handle.process) space.alive = false;
  } else if (handle.kind == LockHandle::kMutex) {
    // Closed while held: abandoned, which a waiter takes.
    LockMutexObject& mutex = Lock().mutexes[handle.object];
    if (mutex.owner == raw) mutex.owner = 0;
  }
}

// The namespace this process has open most recently, 0 for none: where a
// name with the alias's prefix is looked up.
std::size_t OpenNamespaceOf(int process) {
  std::size_t found = 0;
  for (const auto& [raw, handle] : Lock().handles) {
    if (handle.kind == LockHandle::kNamespace && handle.process == process) {
      found = handle.object + 1;
    }
  }
  return found;
}

bool AnyMutexHeld() {
  for (const LockMutexObject& mutex : Lock().mutexes) {
    if (mutex.owner != 0) return true;
  }
  return false;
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
  for (std::uintptr_t raw : own) CloseHandle(raw, false);
}

void SetProcessIntegrity(int process, std::uint32_t level) { Lock().integrity[process] = level; }

namespace {

// process holds the lock's mutex: in the namespace of this label it finds
// or makes, or under the global name where there are no namespaces.
void HoldLockAs(int process, std::uint32_t label) {
  std::size_t space = 0;
  std::string name = "Global\\Velmora.Switch";
  if (Lock().privateNamespaces) {
    space = FindNamespace(label);
    if (space == 0) {
      Lock().namespaces.push_back({label, process, true});
      space = Lock().namespaces.size();
      NewHandle({LockHandle::kNamespace, process, space - 1, 0});
    }
    name = "Velmora\\Switch";
  }
  std::size_t index = Lock().mutexes.size();
  for (std::size_t i = 0; i < Lock().mutexes.size(); ++i) {
    if (Lock().mutexes[i].space == space && Lock().mutexes[i].name == name) index = i;
  }
  if (index == Lock().mutexes.size()) Lock().mutexes.push_back({name, space, 0});
  const std::uintptr_t raw = NewHandle({LockHandle::kMutex, process, index, 0});
  if (Lock().mutexes[index].owner == 0) Lock().mutexes[index].owner = raw;
}

}  // namespace

void SquatLockNamespace(int process, std::uint32_t label) { HoldLockAs(process, label); }

void HoldSwitchLockElsewhere(bool held) {
  if (held) {
    HoldLockAs(kElsewhere, kIntegrityHigh);
  } else {
    EndProcess(kElsewhere);
  }
}

bool SwitchLockHeld() { return AnyMutexHeld(); }
void OnSwitchLockWait(std::function<void()> wait) { Lock().wait = std::move(wait); }
void SetPrivateNamespaces(bool present) { Lock().privateNamespaces = present; }
void SetIntegrityLabels(bool present) { Lock().integrityLabels = present; }

void MakeLockNamespaceElsewhere(bool made) {
  if (!made) {
    EndProcess(kElsewhere);
    return;
  }
  AsProcess(kElsewhere, [] {
    const std::size_t index = Lock().namespaces.size();
    Lock().namespaces.push_back({kIntegrityHigh, kElsewhere, true});
    NewHandle({LockHandle::kNamespace, kElsewhere, index, 0});
  });
}

std::string SwitchLockName() { return Lock().mutexName; }

std::size_t OpenLockHandleCount() {
  std::size_t count = 0;
  for (const auto& [raw, handle] : Lock().handles) {
    if (handle.process == kThisProcess) ++count;
  }
  return count;
}

int SwitchLockHolder() {
  for (const LockMutexObject& mutex : Lock().mutexes) {
    if (mutex.owner != 0) return Lock().handles.at(mutex.owner).process;
  }
  return 0;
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
  if (memory::FindNamespace(label) != 0) return memory::Answered(kErrorAlreadyExists);
  // Only at the maker's own integrity level or below.
  if (label > memory::IntegrityOf(Lock().process)) return memory::Answered(kErrorAccessDenied);
  const std::size_t index = Lock().namespaces.size();
  Lock().namespaces.push_back({label, Lock().process, true});
  *out = static_cast<LockNamespace>(
      memory::NewHandle({memory::LockHandle::kNamespace, Lock().process, index, 0}));
  return kErrorSuccess;
}

Status OpenLockNamespace(LockBoundary boundary, const char16_t* alias, LockNamespace* out) {
  *out = {};
  Call call{"OpenLockNamespace", memory::Raw(boundary), memory::NarrowName(alias), 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  const std::size_t found = memory::FindNamespace(Lock().handles.at(memory::Raw(boundary)).label);
  if (found == 0) return memory::Answered(kErrorFileNotFound);
  *out = static_cast<LockNamespace>(
      memory::NewHandle({memory::LockHandle::kNamespace, Lock().process, found - 1, 0}));
  return kErrorSuccess;
}

void CloseLockNamespace(LockNamespace space) {
  W().calls.push_back(Call{"CloseLockNamespace", memory::Raw(space), {}, 0, 0, {}, 0});
  memory::CloseHandle(memory::Raw(space), false);
}

void DestroyLockNamespace(LockNamespace space) {
  W().calls.push_back(Call{"DestroyLockNamespace", memory::Raw(space), {}, 0, 0, {}, 0});
  memory::CloseHandle(memory::Raw(space), true);
}

Status OpenLockMutex(const char16_t* name, LockMutex* out) {
  *out = {};
  const std::string narrow = memory::NarrowName(name);
  Call call{"OpenLockMutex", 0, narrow, 0, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  // A name inside the namespace means something only while one is open.
  const bool global = narrow.rfind("Global\\", 0) == 0;
  const std::size_t space = global ? 0 : memory::OpenNamespaceOf(Lock().process);
  if (!global && space == 0) return memory::Answered(kErrorPathNotFound);
  std::size_t index = Lock().mutexes.size();
  for (std::size_t i = 0; i < Lock().mutexes.size(); ++i) {
    if (Lock().mutexes[i].space == space && Lock().mutexes[i].name == narrow) index = i;
  }
  if (index == Lock().mutexes.size()) Lock().mutexes.push_back({narrow, space, 0});
  Lock().mutexName = narrow;
  *out = static_cast<LockMutex>(
      memory::NewHandle({memory::LockHandle::kMutex, Lock().process, index, 0}));
  return kErrorSuccess;
}

Status WaitForLockMutex(LockMutex mutex, std::uint32_t timeoutMs) {
  Call call{"WaitForLockMutex", memory::Raw(mutex), {}, timeoutMs, 0, {}, 0};
  if (Status injected = memory::Record(call)) return injected;
  memory::LockState& lock = Lock();
  const std::size_t record = W().calls.size() - 1;
  const std::size_t object = lock.handles.at(memory::Raw(mutex)).object;
  const int process = lock.process;
  if (lock.mutexes[object].owner != 0 && lock.wait) {
    const auto wait = lock.wait;  // it may set another, and make calls of its own
    wait();
    lock.process = process;
  }
  if (lock.mutexes[object].owner != 0) return memory::Answered(record, kErrorTimeout);
  lock.mutexes[object].owner = memory::Raw(mutex);
  return kErrorSuccess;
}

void ReleaseLockMutex(LockMutex mutex) {
  W().calls.push_back(Call{"ReleaseLockMutex", memory::Raw(mutex), {}, 0, 0, {}, 0});
  auto it = Lock().handles.find(memory::Raw(mutex));
  if (it == Lock().handles.end()) return;
  memory::LockMutexObject& object = Lock().mutexes[it->second.object];
  if (object.owner == memory::Raw(mutex)) object.owner = 0;
}

// No time passes: the rounds are bounded by their number.
void PauseBeforeRetry() { W().calls.push_back(Call{"PauseBeforeRetry", 0, {}, 0, 0, {}, 0}); }

void CloseLockMutex(LockMutex mutex) {
  W().calls.push_back(Call{"CloseLockMutex", memory::Raw(mutex), {}, 0, 0, {}, 0});
  memory::CloseHandle(memory::Raw(mutex), false);
}

void SetHandleWait(HandleWait /*wait*/) {}

bool LoadDllsFromSystemFolderOnly() { return true; }

}  // namespace platform
