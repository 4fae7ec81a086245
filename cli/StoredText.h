// One of velmora-cli's own texts, as Texts.h names it. Apart from Texts.h so
// that code which only passes texts on needs no generated header.
#pragma once

#include <cstdint>
#include <string_view>

namespace cli {

// One stored text, named by its index; {} is no text.
struct StoredText {
  std::uint16_t index = 0xFFFF;
};

// The text, inflated on first use into memory that lives as long as the
// program (velmora-cli reads its texts on one thread). Empty if the block
// does not inflate, which the tests rule out for every build.
std::string_view TextOf(StoredText text);

}  // namespace cli
