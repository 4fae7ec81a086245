// Where the switch lock lives, chosen from the system's answers: in a
// private namespace whose boundary holds the Administrators SID and the High
// integrity label, so that no other account and no lower-integrity process
// (an administrator's own unelevated programs) can make or hold it first;
// under its old global name only where the system has no private namespaces
// (Wine). Both programs and every session share it.
//
// A private namespace lives only as long as its maker holds it: once the
// process that made it ends, it can no longer be opened, while what is
// already open in it keeps working. So only the namespace's maker holds the
// lock. A taker that finds the namespace made elsewhere waits for its mutex,
// which the maker holds while it switches, and then makes the namespace
// anew: had its maker ended while another waited, a third taker would
// otherwise make a namespace of its own and switch beside the waiter.
#include "Platform.h"

namespace platform {
namespace {

constexpr char16_t kBoundaryName[] = u"Velmora";
constexpr char16_t kAlias[] = u"Velmora";
constexpr char16_t kPrivateName[] = u"Velmora\\Switch";
constexpr char16_t kGlobalName[] = u"Global\\Velmora.Switch";
// Rounds of waiting and making again, besides the time limit: each ends
// when a maker lets go or ends, so a few suffice. A round that found no
// maker to wait for (one ending, its handles not yet all closed) pauses
// before the next.
constexpr int kRounds = 64;

bool NoPrivateNamespaces(Status rc) { return ApiMissing(rc); }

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

// The mutex under name, waited for.
Status HoldMutex(const char16_t* name, std::uint32_t timeoutMs, UniqueLockMutex* mutex) {
  Status rc = OpenLockMutex(name, mutex->Put());
  if (rc != kErrorSuccess) return rc;
  rc = WaitForLockMutex(mutex->Get(), timeoutMs);
  if (rc != kErrorSuccess) mutex->Reset();
  return rc;
}

}  // namespace

Status TakeSwitchLock(std::uint32_t timeoutMs, SwitchLock* out) {
  *out = SwitchLock{};
  const std::uint64_t start = TickCount();
  UniqueBoundary boundary;
  Status rc = Boundary(&boundary);
  UniqueLockMutex mutex;
  if (NoPrivateNamespaces(rc)) {
    rc = HoldMutex(kGlobalName, timeoutMs, &mutex);
    if (rc == kErrorSuccess) out->mutex = mutex.Release();
    return rc;
  }
  if (rc != kErrorSuccess) return rc;
  // What the last round met, when the rounds run out.
  Status last = kErrorTimeout;
  for (int round = 0; round < kRounds; ++round) {
    if (round > 0) PauseBeforeRetry();
    UniqueLockNamespace space;
    rc = CreateLockNamespace(boundary.Get(), kAlias, space.Put());
    const bool made = rc == kErrorSuccess;
    if (rc == kErrorAlreadyExists) {
      rc = OpenLockNamespace(boundary.Get(), kAlias, space.Put());
      // Its maker let go between the two answers: make it again. (Every
      // round so is a namespace this process may not see.)
      if (rc == kErrorFileNotFound || rc == kErrorPathNotFound) {
        last = rc;
        continue;
      }
    }
    if (rc != kErrorSuccess) return rc;
    rc = HoldMutex(kPrivateName, Remaining(start, timeoutMs), &mutex);
    if (rc != kErrorSuccess) return rc;
    if (made) {
      out->space = space.Release();
      out->mutex = mutex.Release();
      return kErrorSuccess;
    }
    // The maker has let go or ended; the namespace goes with it.
    ReleaseLockMutex(mutex.Get());
    mutex.Reset();
    last = kErrorTimeout;
    if (Remaining(start, timeoutMs) == 0 && round > 0) break;
  }
  return last;
}

void ReleaseSwitchLock(SwitchLock lock) {
  // The namespace first: a waiter woken by the mutex then finds none and
  // makes its own, instead of one whose maker is about to go.
  if (lock.space != LockNamespace{}) DestroyLockNamespace(lock.space);
  ReleaseLockMutex(lock.mutex);
  CloseLockMutex(lock.mutex);
}

}  // namespace platform
