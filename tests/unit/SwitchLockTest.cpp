// Where the switch lock lives, as the system answers: the private namespace
// itself (made here, or waited for while another process's stands), or by
// its global name only where the system has no namespaces. Through the
// in-memory platform: Wine has no private namespaces to show the first.
#include "platform/Platform.h"
#include "support/MemoryPlatform.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

namespace mem = platform::memory;

constexpr int kA = 3;       // another switch, elevated unless set
constexpr int kC = 4;       // a third, elevated, that comes while ours holds
constexpr int kTaker = 5;   // the process whose TakeSwitchLock a case asks about
constexpr std::uint32_t kWaitMs = 200;

// The lock A took, for the cases that let it go.
platform::SwitchLock& HeldByA() {
  static platform::SwitchLock lock;
  return lock;
}

void ATakes() {
  mem::AsProcess(kA, [] { ASSERT_EQ(platform::TakeSwitchLock(0, &HeldByA()), platform::kErrorSuccess); });
}

std::size_t PausesSince(std::size_t from) {
  std::size_t pauses = 0;
  const auto& calls = mem::Calls();
  for (std::size_t i = from; i < calls.size(); ++i) {
    pauses += calls[i].op == "PauseBeforeRetry" ? 1 : 0;
  }
  return pauses;
}

struct LockCase {
  const char* name;
  std::function<void()> before;
  std::function<void()> whileWaiting;  // at each pause of the taker, when set
  platform::Status taken;              // what the taker's TakeSwitchLock answers
  std::string where;                   // what the lock is, "" when none was made
  bool waited;                         // whether it paused before answering
};

// Each case: the taker's answer, and then whatever it holds excludes a third
// switch until it lets go, and nothing of the lock stays open after.
TEST(SwitchLock, OneHolderAtATimeWhateverTheOthersDo) {
  const LockCase cases[] = {
      {"namespaces: made here", [] {}, nullptr, platform::kErrorSuccess, "Velmora", false},
      {"two takers: the second waits for the first and times out", [] { ATakes(); }, nullptr,
       platform::kErrorTimeout, "Velmora", true},
      {"two takers: the first lets go while the second waits", [] { ATakes(); },
       [] { mem::AsProcess(kA, [] { platform::ReleaseSwitchLock(HeldByA()); }); },
       platform::kErrorSuccess, "Velmora", true},
      // Nobody opens the namespace: with its maker's handle it goes.
      {"a maker that ends while another waits", [] { ATakes(); }, [] { mem::EndProcess(kA); },
       platform::kErrorSuccess, "Velmora", true},
      {"a maker that ended before", [] { ATakes(); mem::EndProcess(kA); }, nullptr,
       platform::kErrorSuccess, "Velmora", false},
      // A SYSTEM job's namespace is waited for as any other, not an error.
      {"a switch run as SYSTEM made it first: the taker waits",
       [] {
         mem::SetProcessIntegrity(kA, mem::kIntegritySystem);
         ATakes();
       },
       nullptr, platform::kErrorTimeout, "Velmora", true},
      // The boundary's High label (AddIntegrityLabelToBoundaryDescriptor's
      // remarks): an unelevated program of an administrator cannot make it
      // first, so it holds nothing against the elevated switches.
      {"a lower-integrity maker is refused and holds nothing",
       [] {
         mem::SetProcessIntegrity(kA, mem::kIntegrityMedium);
         mem::AsProcess(kA, [] {
           platform::SwitchLock lock;
           EXPECT_EQ(platform::TakeSwitchLock(0, &lock), platform::kErrorAccessDenied);
           EXPECT_EQ(lock, platform::SwitchLock{});
         });
       },
       nullptr, platform::kErrorSuccess, "Velmora", false},
      {"a namespace of a boundary without the label stands beside it",
       [] { mem::SquatLockNamespace(kA, 0); }, nullptr, platform::kErrorSuccess, "Velmora", false},
      {"a namespace of a boundary labelled Medium stands beside it",
       [] { mem::SquatLockNamespace(kA, mem::kIntegrityMedium); }, nullptr,
       platform::kErrorSuccess, "Velmora", false},
      {"a standard user's process cannot make it",
       [] { mem::SetProcessAdministrator(kTaker, false); }, nullptr, platform::kErrorAccessDenied,
       "", false},
      {"a standard user's process cannot take it while it is held, nor wait",
       [] {
         mem::SetProcessAdministrator(kTaker, false);
         ATakes();
       },
       nullptr, platform::kErrorAccessDenied, "Velmora", false},
      {"an administrator's unelevated program is refused too",
       [] { mem::SetProcessIntegrity(kTaker, mem::kIntegrityMedium); }, nullptr,
       platform::kErrorAccessDenied, "", false},
      {"namespaces without the integrity label: no fallback",
       [] { mem::SetIntegrityLabels(false); }, nullptr, platform::kErrorOldWinVersion, "", false},
      {"the boundary refused for another reason: no fallback",
       [] { mem::FailEvery("CreateAdministratorsBoundary", platform::kErrorAccessDenied); },
       nullptr, platform::kErrorAccessDenied, "", false},
      {"no namespaces (Wine): the global name", [] { mem::SetPrivateNamespaces(false); }, nullptr,
       platform::kErrorSuccess, "Global\\Velmora.Switch", false},
      {"no namespaces (Wine): held elsewhere under the global name",
       [] {
         mem::SetPrivateNamespaces(false);
         mem::HoldSwitchLockElsewhere(true);
       },
       nullptr, platform::kErrorTimeout, "Global\\Velmora.Switch", false},
  };
  for (const LockCase& c : cases) {
    SCOPED_TRACE(c.name);
    mem::Reset();
    c.before();
    const std::size_t from = mem::Calls().size();
    if (c.whileWaiting) mem::OnSwitchLockWait(c.whileWaiting);
    const int holderBefore = mem::SwitchLockHolder();
    mem::AsProcess(kTaker, [&] {
      platform::UniqueSwitchLock lock;
      EXPECT_EQ(platform::TakeSwitchLock(kWaitMs, lock.Put()), c.taken);
      EXPECT_EQ(static_cast<bool>(lock), c.taken == platform::kErrorSuccess);
      mem::OnSwitchLockWait(nullptr);
      EXPECT_EQ(mem::SwitchLockName(), c.where);
      const std::size_t pauses = PausesSince(from);
      EXPECT_EQ(pauses > 0, c.waited);
      if (c.taken == platform::kErrorTimeout && c.waited) {
        // It tried until the time limit, and no longer.
        EXPECT_EQ(pauses * 50, kWaitMs);
      }
      if (c.taken == platform::kErrorSuccess) {
        EXPECT_EQ(mem::SwitchLockHolder(), kTaker);
        mem::AsProcess(kC, [] {
          platform::SwitchLock third;
          EXPECT_EQ(platform::TakeSwitchLock(0, &third), platform::kErrorTimeout)
              << "a second switch beside the first";
        });
      } else {
        EXPECT_EQ(mem::SwitchLockHolder(), holderBefore) << "a refused taker changed the lock";
      }
    });
    // Let go: the third's turn.
    mem::EndProcess(kA);
    mem::HoldSwitchLockElsewhere(false);
    if (c.taken == platform::kErrorSuccess) {
      mem::AsProcess(kC, [] {
        platform::UniqueSwitchLock third;
        EXPECT_EQ(platform::TakeSwitchLock(0, third.Put()), platform::kErrorSuccess);
      });
    }
    EXPECT_FALSE(mem::SwitchLockHeld());
    for (int process : {kTaker, kC}) {
      mem::AsProcess(process, [] {
        EXPECT_EQ(mem::OpenLockHandleCount(), 0u) << "a part of the lock was left open";
      });
    }
  }
}

// Two takers of this process: the second finds the namespace the first
// made, and the lock taken; the namespace and the mutex are one handle.
TEST(SwitchLock, ASecondTakerOfTheSameProcessWaitsForTheFirst) {
  mem::Reset();
  platform::UniqueSwitchLock first;
  ASSERT_EQ(platform::TakeSwitchLock(0, first.Put()), platform::kErrorSuccess);
  EXPECT_EQ(mem::OpenLockHandleCount(), 1u) << "only the namespace stays open";
  platform::UniqueSwitchLock second;
  EXPECT_EQ(platform::TakeSwitchLock(0, second.Put()), platform::kErrorTimeout);
  first.Reset();
  EXPECT_EQ(mem::LiveLockNamespaces(), 0u) << "letting go left the namespace standing";
  EXPECT_EQ(platform::TakeSwitchLock(0, second.Put()), platform::kErrorSuccess);
  second.Reset();
  EXPECT_EQ(mem::OpenLockHandleCount(), 0u);
}

}  // namespace
