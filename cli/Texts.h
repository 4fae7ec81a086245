// velmora-cli's own texts. Each is written where it is used, as
// CLI_TEXT(u8"..."), and the build gathers them all into one deflated block
// (cmake/deflate-texts.py): deflated, the English and Chinese texts take a
// third of their UTF-8 size, and the program carries no literal of its own.
// CLI_TEXT turns the literal into its index in that block at compile time;
// the literal itself never reaches the program.
#pragma once

#include <cstddef>
#include <cstdint>

#include "StoredText.h"
#include "velmora/StoredTexts.h"

namespace cli {

namespace stored {

// FNV-1a of the text's bytes, as cmake/deflate-texts.py hashes them.
template <std::size_t N>
constexpr std::uint32_t Hash(const char (&text)[N]) {
  std::uint32_t hash = 0x811C9DC5u;
  for (std::size_t i = 0; i + 1 < N; ++i) {
    hash = (hash ^ static_cast<unsigned char>(text[i])) * 0x01000193u;
  }
  return hash;
}

// Not constexpr: reaching it at compile time is the error "this text was not
// gathered", which means the sources and the generated block disagree.
std::uint16_t TextNotGathered();

constexpr std::uint16_t IndexOf(std::uint32_t hash) {
  std::size_t low = 0;
  std::size_t high = kCount;
  while (low < high) {
    const std::size_t middle = (low + high) / 2;
    if (kHashes[middle] < hash) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low < kCount && kHashes[low] == hash ? kIndexes[low] : TextNotGathered();
}

// A template argument, so that the index is found while compiling.
template <std::uint32_t Hash>
struct Index {
  static constexpr std::uint16_t value = IndexOf(Hash);
};

}  // namespace stored
}  // namespace cli

#define CLI_TEXT(literal) \
  (::cli::StoredText{::cli::stored::Index<::cli::stored::Hash(literal)>::value})

// A Phrase (Output.h): one text in English and in Chinese.
#define CLI_PHRASE(english, chinese) (::cli::Phrase{CLI_TEXT(english), CLI_TEXT(chinese)})
