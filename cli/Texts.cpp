#include "Texts.h"

#include <cstdlib>

#include "Inflate.h"

namespace cli {

namespace {

#include "velmora/StoredTexts.inc"

// Inflated once, into memory that is never given back; one thread reads the
// texts. Heap memory, since MinGW's -fdata-sections puts even a zeroed array
// into the program file.
const char* gInflated = nullptr;
bool gTried = false;

}  // namespace

std::string_view TextOf(StoredText text) {
  if (!gTried) {
    gTried = true;
    auto* inflated = static_cast<char*>(std::malloc(kInflatedSize));
    if (inflated != nullptr && Inflate(kDeflated, sizeof(kDeflated), inflated, kInflatedSize)) {
      gInflated = inflated;
    } else {
      std::free(inflated);
    }
  }
  if (gInflated == nullptr || text.index >= stored::kCount) return {};
  const std::size_t begin = text.index == 0 ? 0 : kEnds[text.index - 1];
  return {gInflated + begin, kEnds[text.index] - begin};
}

}  // namespace cli
