// Overwrites secrets before their memory goes back to the heap. Volatile
// stores keep the compiler from dropping the writes as dead.
#pragma once

#include <cstddef>
#include <string>

namespace autologon {

inline void WipeBytes(void* data, std::size_t size) {
  volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
  while (size-- > 0) *p++ = 0;
}

template <typename Char>
void Wipe(std::basic_string<Char>* text) {
  if (!text->empty()) WipeBytes(&(*text)[0], text->size() * sizeof(Char));
  text->clear();
}

// Wipes the string it guards when the scope ends, on every path.
template <typename Char>
class WipeOnExit {
 public:
  explicit WipeOnExit(std::basic_string<Char>* text) : text_(text) {}
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;
  ~WipeOnExit() { Wipe(text_); }

 private:
  std::basic_string<Char>* text_;
};

}  // namespace autologon
