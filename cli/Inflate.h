// Raw deflate (RFC 1951) for velmora-cli's own texts, which the build stores
// as one deflated block (cmake/deflate-texts.py).
#pragma once

#include <cstddef>

namespace cli {

// Inflates in into exactly outSize bytes of out. False when in is not whole,
// valid deflate data, or does not inflate to exactly outSize bytes; nothing
// is read or written outside the two blocks either way.
bool Inflate(const unsigned char* in, std::size_t inSize, char* out, std::size_t outSize);

}  // namespace cli
