// Growable UTF-16 text in C runtime memory.
#include "Text.h"

#include "Decimal.h"
#include "Platform.h"

#include <cstdint>
#include <cstdlib>

namespace platform {

Text::~Text() { std::free(data_); }

bool Text::Reserve(std::size_t size) {
  if (size <= capacity_) return true;
  std::size_t capacity = capacity_ < 64 ? 64 : capacity_;
  while (capacity < size) {
    if (capacity > SIZE_MAX / 2 / sizeof(char16_t)) return false;
    capacity *= 2;
  }
  void* grown = std::realloc(data_, capacity * sizeof(char16_t));
  if (grown == nullptr) return false;
  data_ = static_cast<char16_t*>(grown);
  capacity_ = capacity;
  return true;
}

void Text::Append(std::u16string_view text) {
  if (text.empty()) return;
  if (text.size() > SIZE_MAX - size_ - 1 || !Reserve(size_ + text.size() + 1) || data_ == nullptr) {
    failed_ = true;
    return;
  }
  for (char16_t c : text) data_[size_++] = c;
  data_[size_] = u'\0';
}

void Text::AppendNumber(std::uint32_t number) {
  platform::PutDecimal(number, [this](char16_t digit) { Append(digit); });
}

void Text::AppendHex(std::uint32_t number, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
    Append(static_cast<char16_t>(kHex[(number >> shift) & 0xf]));
  }
}

}  // namespace platform
