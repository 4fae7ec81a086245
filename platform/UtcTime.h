// A FILETIME as ISO 8601 UTC text, the one form every date velmora-cli
// prints takes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// "2024-05-01T08:00:00Z", or with milliseconds "2024-05-01T08:00:00.000Z";
// a time beyond year 9999 gives its last instant. Gives the number of
// characters written.
constexpr std::size_t kUtcTimeSize = 24;
std::size_t FormatUtcTime(std::uint64_t fileTime, bool milliseconds,
                          char16_t (&text)[kUtcTimeSize]);

}  // namespace platform
