// Where the switch lock lives, chosen from the system's answers: the private
// namespace itself, whose boundary holds the Administrators SID and the High
// integrity label, so that no other account and no lower-integrity process
// (an administrator's own unelevated programs) can make it first; a named
// mutex under its old global name only where the system has no private
// namespaces (Wine). Both programs and every session share it.
//
// CreatePrivateNamespace is exclusive: while a namespace of this boundary
// and alias stands, it fails with ERROR_ALREADY_EXISTS. Making it is taking
// the lock, destroying it is letting go. Nobody opens it, so its maker's
// handle is its only one: when the maker ends, the namespace goes with it.
#include "Platform.h"

namespace platform {
namespace {

constexpr char16_t kBoundaryName[] = u"Velmora";
constexpr char16_t kAlias[] = u"Velmora";
constexpr char16_t kGlobalName[] = u"Global\\Velmora.Switch";
// Between two tries while another switch holds the namespace: short beside
// a switch, long beside a system call.
constexpr std::uint32_t kRetryPauseMs = 50;

bool NoPrivateNamespaces(Status rc) {
  return rc == kErrorModNotFound || rc == kErrorProcNotFound || rc == kErrorCallNotImplemented;
}

Status Boundary(UniqueBoundary* boundary) {
  Status rc = CreateAdministratorsBoundary(kBoundaryName, boundary->Put());
  if (rc != kErrorSuccess) return rc;
  LockBoundary labelled = boundary->Release();
  rc = AddHighIntegrityLabel(&labelled);
  boundary->Reset(labelled);
  // A system with namespaces but without the label is no Windows this
  // program runs on: no fallback to the name any process could take first.
  return rc == kErrorSuccess || !NoPrivateNamespaces(rc) ? rc : kErrorOldWinVersion;
}

std::uint32_t Remaining(std::uint64_t start, std::uint32_t timeoutMs) {
  const std::uint64_t spent = TickCount() - start;
  return spent >= timeoutMs ? 0 : static_cast<std::uint32_t>(timeoutMs - spent);
}

// The mutex under the global name, waited for.
Status HoldGlobalMutex(std::uint32_t timeoutMs, SwitchLock* out) {
  UniqueLockMutex mutex;
  Status rc = OpenLockMutex(kGlobalName, mutex.Put());
  if (rc == kErrorSuccess) rc = WaitForLockMutex(mutex.Get(), timeoutMs);
  if (rc == kErrorSuccess) out->mutex = mutex.Release();
  return rc;
}

}  // namespace

Status TakeSwitchLock(std::uint32_t timeoutMs, SwitchLock* out) {
  *out = SwitchLock{};
  const std::uint64_t start = TickCount();
  UniqueBoundary boundary;
  Status rc = Boundary(&boundary);
  if (NoPrivateNamespaces(rc)) return HoldGlobalMutex(timeoutMs, out);
  if (rc != kErrorSuccess) return rc;
  for (;;) {
    rc = CreateLockNamespace(boundary.Get(), kAlias, &out->space);
    // Any other answer (a standard user's ERROR_ACCESS_DENIED) waits for
    // nothing.
    if (rc != kErrorAlreadyExists) return rc;
    const std::uint32_t left = Remaining(start, timeoutMs);
    if (left == 0) return kErrorTimeout;
    PauseBeforeRetry(left < kRetryPauseMs ? left : kRetryPauseMs);
  }
}

void ReleaseSwitchLock(SwitchLock lock) {
  if (lock.space != LockNamespace{}) DestroyLockNamespace(lock.space);
  if (lock.mutex != LockMutex{}) {
    ReleaseLockMutex(lock.mutex);
    CloseLockMutex(lock.mutex);
  }
}

}  // namespace platform
