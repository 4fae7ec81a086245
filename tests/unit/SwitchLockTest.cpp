// Where the switch lock lives, as the system answers: in the private
// namespace (made here, or opened where another process made it first), or
// by its global name only where the system has no namespaces. Through the
// in-memory platform: Wine has no private namespaces to show the first two.
#include "platform/Platform.h"
#include "support/MemoryPlatform.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

namespace mem = platform::memory;

// The lock another process took, for the cases that let it go.
platform::SwitchLock& HeldByA() {
  static platform::SwitchLock lock;
  return lock;
}

struct LockCase {
  const char* name;
  std::function<void()> system;
  platform::Status taken;  // what TakeSwitchLock answers
  std::string where;       // the mutex's name, "" when none was opened
};

TEST(SwitchLock, LivesWhereTheSystemAnswersAndIsLetGoWhole) {
  const LockCase cases[] = {
      {"namespaces: made here", [] {}, platform::kErrorSuccess, "Velmora\\Switch"},
      // Only the maker of the namespace holds the lock: one made elsewhere
      // and still open is about to be held.
      {"namespaces: another process made it first and keeps it",
       [] { mem::MakeLockNamespaceElsewhere(true); }, platform::kErrorTimeout,
       "Velmora\\Switch"},
      {"namespaces: another process made it and let go",
       [] {
         mem::MakeLockNamespaceElsewhere(true);
         mem::MakeLockNamespaceElsewhere(false);
       },
       platform::kErrorSuccess, "Velmora\\Switch"},
      {"namespaces without the integrity label: no fallback",
       [] { mem::SetIntegrityLabels(false); }, platform::kErrorOldWinVersion, ""},
      {"no namespaces (Wine): the global name", [] { mem::SetPrivateNamespaces(false); },
       platform::kErrorSuccess, "Global\\Velmora.Switch"},
      {"the boundary refused for another reason: no fallback",
       [] { mem::FailEvery("CreateAdministratorsBoundary", platform::kErrorAccessDenied); },
       platform::kErrorAccessDenied, ""},
      {"a namespace only administrators may make, refused: no fallback",
       [] { mem::FailEvery("CreateLockNamespace", platform::kErrorAccessDenied); },
       platform::kErrorAccessDenied, ""},
      {"made elsewhere but not to be opened: no fallback",
       [] {
         mem::MakeLockNamespaceElsewhere(true);
         mem::FailEvery("OpenLockNamespace", platform::kErrorAccessDenied);
       },
       platform::kErrorAccessDenied, ""},
      {"held elsewhere in the namespace",
       [] {
         mem::MakeLockNamespaceElsewhere(true);
         mem::HoldSwitchLockElsewhere(true);
       },
       platform::kErrorTimeout, "Velmora\\Switch"},
      {"held elsewhere under the global name",
       [] {
         mem::SetPrivateNamespaces(false);
         mem::HoldSwitchLockElsewhere(true);
       },
       platform::kErrorTimeout, "Global\\Velmora.Switch"},
  };
  for (const LockCase& c : cases) {
    SCOPED_TRACE(c.name);
    mem::Reset();
    c.system();
    {
      platform::UniqueSwitchLock lock;
      EXPECT_EQ(platform::TakeSwitchLock(0, lock.Put()), c.taken);
      EXPECT_EQ(static_cast<bool>(lock), c.taken == platform::kErrorSuccess);
      EXPECT_EQ(mem::SwitchLockName(), c.where);
      if (c.taken == platform::kErrorSuccess) {
        EXPECT_TRUE(mem::SwitchLockHeld());
        // The namespace stays open with the mutex: closed, it would vanish
        // and the next taker would make a new one beside this holder.
        EXPECT_EQ(mem::OpenLockHandleCount(), c.where == "Velmora\\Switch" ? 2u : 1u);
      }
    }
    mem::HoldSwitchLockElsewhere(false);
    EXPECT_FALSE(mem::SwitchLockHeld());
    EXPECT_EQ(mem::OpenLockHandleCount(), 0u) << "a part of the lock was left open";
  }
}

// Two takers of this process: the second finds the namespace the first
// holds, and the lock taken.
TEST(SwitchLock, ASecondTakerWaitsForTheFirstInTheSameNamespace) {
  mem::Reset();
  platform::UniqueSwitchLock first;
  ASSERT_EQ(platform::TakeSwitchLock(0, first.Put()), platform::kErrorSuccess);
  platform::UniqueSwitchLock second;
  EXPECT_EQ(platform::TakeSwitchLock(0, second.Put()), platform::kErrorTimeout);
  EXPECT_EQ(mem::SwitchLockName(), "Velmora\\Switch");
  first.Reset();
  EXPECT_EQ(platform::TakeSwitchLock(0, second.Put()), platform::kErrorSuccess);
  second.Reset();
  EXPECT_EQ(mem::OpenLockHandleCount(), 0u);
}

// A private namespace can no longer be opened once the process that made it
// has ended, while what is open in it keeps working (CreatePrivateNamespace's
// remarks). A makes it and switches, B opens it and waits, A goes, C comes
// while B switches: C must wait for B, not make a namespace of its own.
TEST(SwitchLock, OneSwitchAtATimeWhenTheNamespacesMakerGoes) {
  constexpr int kA = 3;
  constexpr int kC = 4;
  struct Case {
    const char* name;
    std::function<void()> aGoes;  // while B waits, or before B comes
    bool beforeB;
  };
  const Case cases[] = {
      {"A ends while B waits", [] { mem::EndProcess(kA); }, false},
      {"A lets go while B waits, then ends", [&] {
         mem::AsProcess(kA, [] { platform::ReleaseSwitchLock(HeldByA()); });
         mem::EndProcess(kA);
       },
       false},
      {"A ended before B came", [] { mem::EndProcess(kA); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mem::Reset();
    mem::AsProcess(kA, [] { ASSERT_EQ(platform::TakeSwitchLock(0, &HeldByA()), platform::kErrorSuccess); });
    ASSERT_EQ(mem::SwitchLockHolder(), kA);
    if (c.beforeB) c.aGoes();
    if (!c.beforeB) mem::OnSwitchLockWait([&c] { c.aGoes(); });
    platform::UniqueSwitchLock b;
    ASSERT_EQ(platform::TakeSwitchLock(0, b.Put()), platform::kErrorSuccess);
    mem::OnSwitchLockWait(nullptr);
    EXPECT_EQ(mem::SwitchLockHolder(), mem::kThisProcess);
    EXPECT_EQ(mem::LiveLockNamespaces(), 1u);
    // C arrives while B switches.
    mem::AsProcess(kC, [] {
      platform::SwitchLock third;
      EXPECT_EQ(platform::TakeSwitchLock(0, &third), platform::kErrorTimeout)
          << "a second switch beside the first";
    });
    EXPECT_EQ(mem::SwitchLockHolder(), mem::kThisProcess);
    // B lets go: C's turn.
    b.Reset();
    mem::AsProcess(kC, [] {
      platform::UniqueSwitchLock third;
      EXPECT_EQ(platform::TakeSwitchLock(0, third.Put()), platform::kErrorSuccess);
      EXPECT_EQ(mem::SwitchLockHolder(), 4);
    });
    mem::EndProcess(kC);
    EXPECT_FALSE(mem::SwitchLockHeld());
    EXPECT_EQ(mem::OpenLockHandleCount(), 0u);
  }
}

// The boundary's High label (AddIntegrityLabelToBoundaryDescriptor's remarks:
// a process can make a namespace only at its own integrity level or below):
// a lower-integrity process, such as an administrator's own unelevated
// program, cannot make the namespace first and so hold the lock against
// the elevated switches, nor can a namespace of another label stand in.
TEST(SwitchLock, ALowerIntegrityCreatorCannotHoldItFirst) {
  constexpr int kOther = 3;
  struct Case {
    const char* name;
    std::function<void()> before;
    platform::Status otherTook;  // the other process's TakeSwitchLock, when it runs one
    bool otherRuns;
    platform::Status ours;
  };
  const Case cases[] = {
      {"an unelevated program of an administrator takes it first",
       [] { mem::SetProcessIntegrity(kOther, mem::kIntegrityMedium); }, platform::kErrorAccessDenied,
       true, platform::kErrorSuccess},
      {"a namespace without a label, its mutex held",
       [] { mem::SquatLockNamespace(kOther, 0); }, platform::kErrorSuccess, false,
       platform::kErrorSuccess},
      {"a namespace labelled Medium, its mutex held",
       [] { mem::SquatLockNamespace(kOther, mem::kIntegrityMedium); }, platform::kErrorSuccess,
       false, platform::kErrorSuccess},
      {"a switch run as SYSTEM takes it first: ours waits",
       [] { mem::SetProcessIntegrity(kOther, mem::kIntegritySystem); }, platform::kErrorSuccess,
       true, platform::kErrorTimeout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mem::Reset();
    c.before();
    platform::SwitchLock other;
    if (c.otherRuns) {
      mem::AsProcess(kOther, [&] { EXPECT_EQ(platform::TakeSwitchLock(0, &other), c.otherTook); });
    }
    {
      platform::UniqueSwitchLock ours;
      EXPECT_EQ(platform::TakeSwitchLock(0, ours.Put()), c.ours);
      if (c.ours == platform::kErrorSuccess) {
        // And it holds against an elevated third.
        mem::AsProcess(4, [] {
          platform::SwitchLock third;
          EXPECT_EQ(platform::TakeSwitchLock(0, &third), platform::kErrorTimeout);
        });
      }
    }
    mem::EndProcess(kOther);
    mem::EndProcess(4);
    EXPECT_FALSE(mem::SwitchLockHeld());
    EXPECT_EQ(mem::OpenLockHandleCount(), 0u);
  }
}

}  // namespace
