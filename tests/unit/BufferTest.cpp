// The owned text every layer passes around: always NUL-terminated, empty
// after a failed allocation, and never two owners of one block.
#include "platform/Buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <utility>

namespace {

using platform::Buffer;

// Checks how text enters a buffer, is cut, is moved and is lost on failure, each test on buffers
// of its own. Contents are compared through view, and the terminator is read separately through
// c_str, since a view does not cover it. After a failed call or a move away, data is null.
TEST(Buffer, EmptyIsAnEmptyCString) {
  const Buffer<char16_t> empty;
  ASSERT_NE(empty.c_str(), nullptr);
  EXPECT_EQ(empty.c_str()[0], u'\0');
  EXPECT_TRUE(empty.view().empty());
}

TEST(Buffer, AssignedTextIsFollowedByANul) {
  Buffer<char> text;
  // The explicit length keeps the inner NUL; a bare literal would stop after "a".
  ASSERT_TRUE(text.Assign(std::string_view("a\0b", 3)));
  EXPECT_EQ(text.view(), std::string_view("a\0b", 3));
  EXPECT_EQ(text.c_str()[3], '\0');
  ASSERT_TRUE(text.Assign(""));
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(text.c_str()[0], '\0');
}

TEST(Buffer, TruncateCutsAndNeverGrows) {
  Buffer<char> text;
  ASSERT_TRUE(text.Assign("secret"));
  text.Truncate(3);
  EXPECT_EQ(text.view(), "sec");
  EXPECT_EQ(text.c_str()[3], '\0');
  // Index 5 held the "t", so this read relies on Truncate keeping the original block.
  EXPECT_EQ(text.c_str()[5], '\0') << "the cut-off bytes are wiped";
  text.Truncate(10);
  EXPECT_EQ(text.view(), "sec");
}

TEST(Buffer, ImpossibleSizeFailsAndLeavesItEmpty) {
  Buffer<char16_t> text;
  ASSERT_TRUE(text.Assign(u"old"));
  // One more unit for the NUL makes 2^63 on a 64-bit build, and doubling that to bytes wraps to 0.
  EXPECT_FALSE(text.Resize(SIZE_MAX / 2));
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(text.data(), nullptr);
}

TEST(Buffer, MovingHandsOverTheBlock) {
  Buffer<char> a;
  ASSERT_TRUE(a.Assign("alice"));
  const char* block = a.c_str();
  Buffer<char> b(std::move(a));
  EXPECT_EQ(b.c_str(), block);
  EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move): moved-from state is defined
  Buffer<char> c;
  ASSERT_TRUE(c.Assign("bob"));
  c = std::move(b);
  EXPECT_EQ(c.view(), "alice");
  EXPECT_EQ(b.data(), nullptr);  // NOLINT(bugprone-use-after-move)
}

TEST(Buffer, AssigningAViewOfItselfKeepsTheText) {
  Buffer<char16_t> text;
  ASSERT_TRUE(text.Assign(u"DOMAIN\\name"));
  ASSERT_TRUE(text.Assign(text.view()));
  EXPECT_EQ(text.view(), u"DOMAIN\\name");
  // The source lies inside the buffer's own block, so its four characters must survive until they
  // are copied.
  ASSERT_TRUE(text.Assign(text.view().substr(7)));
  EXPECT_EQ(text.view(), u"name");
  EXPECT_EQ(text.c_str()[4], u'\0');
}

TEST(Buffer, FailedAssignLeavesItEmpty) {
  Buffer<char16_t> text;
  ASSERT_TRUE(text.Assign(u"old"));
  // Only three characters exist behind this view, so the length must be refused before any are
  // read.
  EXPECT_FALSE(text.Assign(std::u16string_view(text.c_str(), SIZE_MAX / 2)));
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(text.data(), nullptr);
}

}  // namespace
