// Numbers as decimal text for every layer: the shipped program formats no
// number through the C runtime, whose output would follow the locale.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Hands the digits of number to put(char16_t), most significant first.
template <typename Put>
void PutDecimal(std::uint32_t number, Put&& put) {
  char16_t digits[10];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char16_t>(u'0' + number % 10);
    number /= 10;
  } while (number != 0);
  while (count > 0) put(digits[--count]);
}

}  // namespace platform
