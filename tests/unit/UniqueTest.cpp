/*
 * Checks that handle kinds stay distinct types and that an owner frees its handle exactly once.
 * The type rules are compile-time asserts; the run-time tests use an owner of plain ints whose
 * deleter appends to a shared list, cleared before each test.
 */
#include "platform/Platform.h"
#include "platform/Unique.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

namespace {

// Handles of different kinds cannot stand in for one another.
static_assert(!std::is_convertible_v<platform::Key, platform::LsaHandle>);
static_assert(!std::is_convertible_v<platform::LsaHandle, platform::Key>);
static_assert(!std::is_convertible_v<platform::Token, platform::Key>);
static_assert(!std::is_convertible_v<unsigned, platform::Key>);
static_assert(!std::is_invocable_v<decltype(&platform::CloseKey), platform::LsaHandle>);
static_assert(!std::is_invocable_v<decltype(&platform::LsaCloseHandle), platform::Key>);
static_assert(!std::is_copy_constructible_v<platform::UniqueKey>);
static_assert(std::is_nothrow_move_constructible_v<platform::UniqueKey>);

std::vector<int> freed;

struct RecordFree {
  void operator()(int handle) const { freed.push_back(handle); }
};
using Owner = platform::Unique<int, RecordFree>;

class UniqueTest : public ::testing::Test {
 protected:
  void SetUp() override { freed.clear(); }
};

TEST_F(UniqueTest, FreesOnceWhateverWayItGoes) {
  {
    Owner a(1);
    Owner b(std::move(a));
    EXPECT_FALSE(a);  // NOLINT(bugprone-use-after-move): the moved-from owner is empty
    Owner c(2);
    c = std::move(b);  // 2 freed, 1 taken over
    EXPECT_EQ(c.Get(), 1);
    *c.Put() = 3;  // 1 freed before the call fills it
    Owner none;
    EXPECT_EQ(none.Release(), 0);
  }
  // Order matters: 2 goes when c is assigned over, 1 when Put empties c, and 3 at the end of the
  // scope. The empty owners a, b and none add nothing.
  EXPECT_EQ(freed, (std::vector<int>{2, 1, 3}));
}

TEST_F(UniqueTest, ReleasedHandleIsNotFreed) {
  {
    Owner a(7);
    EXPECT_EQ(a.Release(), 7);
    // The owner is empty after Release, so Reset has nothing to free and 7 never appears.
    a.Reset(8);
  }
  EXPECT_EQ(freed, (std::vector<int>{8}));
}

}  // namespace
