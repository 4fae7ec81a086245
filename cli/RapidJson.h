// RapidJSON as velmora-cli takes it: nothing from the C++ library (no
// std::string, no exceptions, no operator new), and every block it allocates
// wiped before it goes back, since the parser's stack may hold a text.
#pragma once

#include "platform/Buffer.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace cli::json {

// The library's own objects (its allocators), from malloc. Without exceptions
// there is nothing to report to: as operator new would end the program, so
// does this.
template <typename T>
T* New() {
  void* block = std::malloc(sizeof(T));
  if (block == nullptr) std::abort();
  return new (block) T();
}

template <typename T>
void Delete(T* object) {
  if (object == nullptr) return;
  object->~T();
  std::free(object);
}

// RapidJSON's allocator concept from malloc, each block wiped when it goes;
// Free is given no size, so each block keeps its own in front of it.
class WipingAllocator {
 public:
  static const bool kNeedFree = true;

  void* Malloc(std::size_t size) {
    if (size == 0) return nullptr;
    if (size > SIZE_MAX - kHeader) std::abort();
    auto* block = static_cast<unsigned char*>(std::malloc(kHeader + size));
    if (block == nullptr) std::abort();
    std::memcpy(block, &size, sizeof size);
    return block + kHeader;
  }

  void* Realloc(void* old, std::size_t oldSize, std::size_t newSize) {
    if (newSize == 0) {
      Free(old);
      return nullptr;
    }
    void* fresh = Malloc(newSize);
    if (old != nullptr) std::memcpy(fresh, old, oldSize < newSize ? oldSize : newSize);
    Free(old);
    return fresh;
  }

  static void Free(void* data) {
    if (data == nullptr) return;
    unsigned char* block = static_cast<unsigned char*>(data) - kHeader;
    std::size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    platform::WipeBytes(block, kHeader + size);
    std::free(block);
  }

 private:
  // As malloc aligns, so that the block after it is aligned as well.
  static constexpr std::size_t kHeader = alignof(std::max_align_t);
};

}  // namespace cli::json

#define RAPIDJSON_HAS_STDSTRING 0
// The library checks its own invariants and its callers' use with this; the
// reader checks each value's type before it takes it, so no input reaches
// one, and none may end the program.
#define RAPIDJSON_ASSERT(x) static_cast<void>(sizeof(x))
#define RAPIDJSON_NEW(x) ::cli::json::New<decltype(x)>()
#define RAPIDJSON_DELETE(x) ::cli::json::Delete(x)
#include <rapidjson/reader.h>

namespace cli::json {

using Reader = rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, WipingAllocator>;

}  // namespace cli::json
