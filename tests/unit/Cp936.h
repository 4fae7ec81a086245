// Independent encodings of test texts, through iconv rather than the code
// under test.
#pragma once

#include <string>

namespace testing_support {
std::string Utf8ToCp936(const std::string& utf8);
std::u16string Utf8ToUtf16(const std::string& utf8);
}  // namespace testing_support
