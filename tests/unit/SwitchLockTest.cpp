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

struct LockCase {
  const char* name;
  std::function<void()> system;
  platform::Status taken;  // what TakeSwitchLock answers
  std::string where;       // the mutex's name, "" when none was opened
};

TEST(SwitchLock, LivesWhereTheSystemAnswersAndIsLetGoWhole) {
  const LockCase cases[] = {
      {"namespaces: made here", [] {}, platform::kErrorSuccess, "Velmora\\Switch"},
      {"namespaces: another process made it first",
       [] { mem::MakeLockNamespaceElsewhere(true); }, platform::kErrorSuccess,
       "Velmora\\Switch"},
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

}  // namespace
