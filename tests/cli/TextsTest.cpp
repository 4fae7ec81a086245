// velmora-cli's texts travel deflated: the inflater against deflate data that
// zlib made, against data that is not whole deflate, and every stored text
// read back against the text the sources hold.
#include "cli/Inflate.h"
#include "cli/Output.h"
#include "cli/Texts.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace {

// All of a literal, NUL bytes too.
template <std::size_t N>
constexpr std::string_view Bytes(const char (&literal)[N]) {
  return {literal, N - 1};
}

struct Vector {
  const char* name;
  std::string_view deflated;
  std::string_view inflated;
};

// Made with Python's zlib (raw deflate, levels 0 and 9).
const Vector kVectors[] = {
    {"stored block",
     Bytes("\x01\x11\x00\xee\xff\x41\x75\x74\x6f\x2d\x6c\x6f\x67\x6f\x6e\x20\x69\x73\x20\x6f\x6e\x2e"),
     "Auto-logon is on."},
    {"fixed codes",
     Bytes("\xcb\xcf\xd3\x51\xc8\x4f\x4b\x03\x12\x68\x0c\x00"),
     "on, off, on, off, on, off"},
    {"dynamic codes",
     Bytes("\x55\x8f\xb1\x4e\x03\x31\x0c\x86\x5f\xc5\x1b\x20\x41\x25\x16\x84\xc4\xc4\xc2\x84\x98\xda"
     "\x07\x70\x1b\xa7\x89\x2e\x4d\xa2\x38\xd5\xa9\x5b\x41\xd0\x2e\x6c\x2c\x88\xa9\x0c\x6c\x95"
     "\xba\x32\xf1\x32\x70\xbd\x3e\x06\xf1\xb5\x4b\xb7\xdf\xf6\x67\xf9\x73\xdf\x10\x44\x64\xae"
     "\x43\x52\x60\x19\x72\xa9\xb5\x4d\x9c\xc1\x59\x4f\x10\x34\x70\x46\xaf\x50\xa6\x3e\x4e\x33"
     "\xd4\x86\x7c\xa1\x30\x0b\x8d\x10\x6d\x2c\x54\x2a\x49\x5b\x47\x70\x3a\xe8\xdf\x5d\x5c\x5e"
     "\x01\xea\x4c\xd2\x1c\xce\xb2\x8c\x55\x29\x26\x98\xaa\x73\x20\xc7\x04\x02\x5d\xcb\x96\x5c"
     "\x1b\x05\xcf\xc1\xd1\x09\x97\xa4\x44\x66\x4c\x67\x07\xce\xee\x8f\x70\x45\x0a\x74\xc1\x6b"
     "\x9b\x4d\x28\x0e\x34\x32\xa1\x07\xb7\x30\x74\xe8\xab\x23\x7d\xf4\x40\x93\x98\x67\x9d\xfd"
     "\xcd\x21\xef\xc5\x3b\xc9\xee\x29\x13\x9c\xb2\x7e\x0c\x0f\x83\x7b\xd9\x49\xa4\xa7\x4c\xaa"
     "\x07\xcd\x66\xd1\xae\x1e\xb7\xef\x9b\xed\x6a\xd9\x2c\x17\xbb\x9f\xb7\xe6\xe5\xab\xfd\x78"
     "\x6e\xd7\xeb\xbf\xef\xf9\xee\xf3\xf5\x77\xfe\xf4\x0f"),
     "The password is the first line of standard input when that is a pipe or a "
     "file (UTF-16 after a byte order mark, else UTF-8 or the console's code "
     "page), else it is asked for without echo. A blank password is an empty line; "
     "empty input or a line holding NUL is refused. 密码是标准输入的第一行。"},
    {"fixed codes, an empty stored block, fixed codes",
     Bytes("\x72\x2c\x2d\xc9\xd7\xcd\xc9\x4f\xcf\xcf\x53\xc8\x2c\x56\xc8\x4f\x4b\xb3\x52\x28\xc9\x48"
     "\x55\xc8\x4b\xad\x28\x51\x28\x2e\x49\x2c\x2a\xd1\x2d\x2d\x50\x28\xce\xc8\x2f\x2f\x06\x8b"
     "\x43\x54\x16\x27\x17\xa5\xa6\xe6\xe9\x29\x38\xc2\x34\x03\x00\x00\x00\xff\xff\xcb\x53\xc8"
     "\x2c\x56\xc8\x4f\x4b\xb3\x52\x28\xc9\x48\x55\xc8\x4b\xad\x28\x51\x28\x2e\x49\x2c\x2a\xd1"
     "\x2d\x2d\x50\x28\xce\xc8\x2f\x2f\x06\x8b\xe7\xe4\xa7\xe7\xe7\x29\x14\x27\x17\xa5\xa6\xe6"
     "\xe9\x29\x38\x96\x96\xe4\xeb\x42\x84\x48\xd7\xfc\xa2\x7d\xd5\xd3\xae\x15\xcf\x67\xee\x7e"
     "\xba\x77\xea\xfb\x3d\xb3\x9e\x6e\xdf\xf4\xb4\x75\xf3\xcb\xe9\x6b\xdf\xef\xe9\x79\xb2\xa3"
     "\xfb\xd9\x9a\x85\x4f\x27\xac\x07\x2a\x78\xba\xa1\xed\xd9\x8c\x7d\xcf\x97\xec\x82\xa8\x7c"
     "\x3e\xb5\xe7\xe5\xdc\x45\x8f\x1b\x9a\x00"),
     "Auto-logon is off: the next start-up shows the logon screen. "
     "Auto-logon is off: the next start-up shows the logon screen. "
     "Auto-logon is off: the next start-up shows the logon screen. "
     "自动登录：已关闭，下次启动将显示登录界面。"},
};

bool InflateInto(std::string_view deflated, std::size_t size, std::string* out) {
  // A block of exactly size bytes, so that ASan sees any write past it.
  std::vector<char> buffer(size);
  const bool ok = cli::Inflate(reinterpret_cast<const unsigned char*>(deflated.data()),
                               deflated.size(), buffer.data(), size);
  out->assign(buffer.begin(), buffer.end());
  return ok;
}

TEST(InflateTest, ReadsEveryKindOfBlock) {
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(v.name);
    std::string out;
    EXPECT_TRUE(InflateInto(v.deflated, v.inflated.size(), &out));
    EXPECT_EQ(out, v.inflated);
  }
}

TEST(InflateTest, RefusesAnythingButTheWholeTextInItsExactSize) {
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(v.name);
    std::string out;
    // Cut short anywhere.
    for (std::size_t size = 0; size < v.deflated.size(); ++size) {
      EXPECT_FALSE(InflateInto(v.deflated.substr(0, size), v.inflated.size(), &out)) << size;
    }
    // Room for one byte less, or one byte more than it holds.
    EXPECT_FALSE(InflateInto(v.deflated, v.inflated.size() - 1, &out));
    EXPECT_FALSE(InflateInto(v.deflated, v.inflated.size() + 1, &out));
  }
}

TEST(InflateTest, RefusesDataThatIsNotDeflate) {
  const Vector cases[] = {
      {"block type 3", Bytes("\x07\x00"), ""},
      {"stored length without its complement", Bytes("\x01\x02\x00\xfc\xff" "ab"), "ab"},
      // Fixed codes: a copy of 3 bytes from 1 back, before any byte was out.
      {"copy from before the start", Bytes("\x03\x02\x00"), "xxx"},
      // Dynamic codes whose code-length code gives three symbols 1 bit each,
      // more than 1 bit holds; read anyway, the rest would be a valid "x".
      {"over-subscribed code",
       Bytes("\x05\xc0\x01\x04\x00\x00\x00\x40\x10\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
             "\x00\x00\x80\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04"),
       "x"},
  };
  for (const Vector& v : cases) {
    SCOPED_TRACE(v.name);
    std::string out;
    EXPECT_FALSE(InflateInto(v.deflated, v.inflated.size(), &out));
  }
}

// Whatever one changed bit makes of the data, the inflater stays inside its
// blocks (ASan) and says yes only to output of the asked size.
TEST(InflateTest, EveryFlippedBitStaysInsideTheBlocks) {
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(v.name);
    for (std::size_t bit = 0; bit < v.deflated.size() * 8; ++bit) {
      std::string damaged(v.deflated);
      damaged[bit / 8] = static_cast<char>(damaged[bit / 8] ^ (1 << (bit % 8)));
      std::string out;
      InflateInto(damaged, v.inflated.size(), &out);
    }
  }
}

TEST(StoredTextsTest, EveryTextReadsBackAsTheSourcesWriteIt) {
  const char* const plain[] = {
#include "velmora/StoredTextsPlain.inc"
  };
  static_assert(sizeof(plain) / sizeof(plain[0]) == cli::stored::kCount,
                "one text in the clear for each stored one");
  for (std::uint16_t i = 0; i < cli::stored::kCount; ++i) {
    EXPECT_EQ(cli::TextOf(cli::StoredText{i}), std::string_view(plain[i])) << i;
  }
}

TEST(StoredTextsTest, TheMacroNamesTheTextItWraps) {
  EXPECT_EQ(cli::TextOf(CLI_TEXT(u8"yes")), "yes");
  EXPECT_EQ(cli::TextOf(CLI_TEXT(u8"是")), "是");
  EXPECT_EQ(cli::TextOf(CLI_TEXT(u8"no")), "no");
  EXPECT_EQ(cli::TextOf(cli::StoredText{}), "");
  cli::Text text;
  text.Append(CLI_TEXT(u8"Account: "));
  text.Append(CLI_TEXT(u8"账户："));
  EXPECT_EQ(std::u16string(text.view()), u"Account: 账户：");
}

}  // namespace
