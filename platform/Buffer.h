// Owned text for every layer of the program. The shipped program links no C++
// standard library: its string and exception code alone would be twice the
// size of the whole tool. Memory comes from the C runtime and is wiped before
// it goes back, because some of these buffers hold a password.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace platform {

// Overwrites memory with stores the compiler may not drop as dead.
inline void WipeBytes(void* data, std::size_t size) {
  volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
  while (size-- > 0) *p++ = 0;
}

// size characters followed by a NUL, so that data() is also a C string.
// Operations that allocate return false when the memory is not there.
template <typename Char>
class Buffer {
 public:
  Buffer() = default;
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  Buffer(Buffer&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
  }
  Buffer& operator=(Buffer&& other) noexcept {
    if (this != &other) {
      Clear();
      data_ = other.data_;
      size_ = other.size_;
      other.data_ = nullptr;
      other.size_ = 0;
    }
    return *this;
  }
  ~Buffer() { Clear(); }

  // size zero characters. The old content is wiped whether or not this
  // succeeds.
  bool Resize(std::size_t size) {
    Clear();
    if (size == 0) return true;
    data_ = Allocate(size);
    if (data_ == nullptr) return false;
    size_ = size;
    return true;
  }

  // text may lie inside this buffer: the new block is filled before the old
  // one is wiped. On failure the buffer is left empty.
  bool Assign(std::basic_string_view<Char> text) {
    if (text.empty()) {
      Clear();
      return true;
    }
    Char* fresh = Allocate(text.size());
    if (fresh == nullptr) {
      Clear();
      return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) fresh[i] = text[i];
    Clear();
    data_ = fresh;
    size_ = text.size();
    return true;
  }

  // Shortens to size characters; the cut-off ones are wiped.
  void Truncate(std::size_t size) {
    if (size >= size_) return;
    WipeBytes(data_ + size, (size_ - size) * sizeof(Char));
    size_ = size;
  }

  void Clear() {
    if (data_ != nullptr) {
      WipeBytes(data_, (size_ + 1) * sizeof(Char));
      std::free(data_);
    }
    data_ = nullptr;
    size_ = 0;
  }

  // Null until something was allocated.
  Char* data() { return data_; }
  const Char* c_str() const { return data_ != nullptr ? data_ : kEmpty; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::basic_string_view<Char> view() const { return {c_str(), size_}; }

 private:
  // size zero characters and the NUL, or null.
  static Char* Allocate(std::size_t size) {
    if (size >= SIZE_MAX / sizeof(Char)) return nullptr;
    return static_cast<Char*>(std::calloc(size + 1, sizeof(Char)));
  }

  static constexpr Char kEmpty[1] = {};
  Char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace platform
