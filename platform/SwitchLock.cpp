// Where the switch lock lives, chosen from the system's answers: in a
// private namespace whose boundary holds the Administrators SID, so that no
// other account can make or hold it first; under its old global name only
// where the system has no private namespaces (Wine). Both programs and
// every session share it.
#include "Platform.h"

namespace platform {
namespace {

constexpr char16_t kBoundaryName[] = u"Velmora";
constexpr char16_t kAlias[] = u"Velmora";
constexpr char16_t kPrivateName[] = u"Velmora\\Switch";
constexpr char16_t kGlobalName[] = u"Global\\Velmora.Switch";

bool NoPrivateNamespaces(Status rc) {
  return rc == kErrorModNotFound || rc == kErrorProcNotFound || rc == kErrorCallNotImplemented;
}

// The namespace, made here or opened where another process made it. Its
// last holder may close it between the two answers: then it is made again.
Status HoldNamespace(LockBoundary boundary, UniqueLockNamespace* space) {
  Status rc = kErrorAlreadyExists;
  for (int attempt = 0; attempt < 3; ++attempt) {
    rc = CreateLockNamespace(boundary, kAlias, space->Put());
    if (rc != kErrorAlreadyExists) return rc;
    rc = OpenLockNamespace(boundary, kAlias, space->Put());
    if (rc != kErrorFileNotFound && rc != kErrorPathNotFound) return rc;
  }
  return rc;
}

}  // namespace

Status TakeSwitchLock(std::uint32_t timeoutMs, SwitchLock* out) {
  *out = SwitchLock{};
  UniqueBoundary boundary;
  UniqueLockNamespace space;
  const char16_t* name = kGlobalName;
  Status rc = CreateAdministratorsBoundary(kBoundaryName, boundary.Put());
  if (rc == kErrorSuccess) {
    // A system that has namespaces never falls back to the name any
    // account could take first.
    rc = HoldNamespace(boundary.Get(), &space);
    if (rc != kErrorSuccess) return rc;
    name = kPrivateName;
  } else if (!NoPrivateNamespaces(rc)) {
    return rc;
  }
  UniqueLockMutex mutex;
  rc = OpenLockMutex(name, mutex.Put());
  if (rc != kErrorSuccess) return rc;
  rc = WaitForLockMutex(mutex.Get(), timeoutMs);
  if (rc != kErrorSuccess) return rc;
  out->space = space.Release();
  out->mutex = mutex.Release();
  return kErrorSuccess;
}

void ReleaseSwitchLock(SwitchLock lock) {
  ReleaseLockMutex(lock.mutex);
  CloseLockMutex(lock.mutex);
  if (lock.space != LockNamespace{}) CloseLockNamespace(lock.space);
}

}  // namespace platform
