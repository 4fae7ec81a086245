// Whether a table keyed by an enumeration has row i for enumerator i, so
// that a row is found by its enumerator's value; checked at compile time.
#pragma once

#include <cstddef>

namespace autologon {

template <typename Row, std::size_t N, typename Enum>
constexpr bool RowsFollow(const Row (&rows)[N], Enum Row::*key) {
  for (std::size_t i = 0; i < N; ++i) {
    if (static_cast<std::size_t>(rows[i].*key) != i) return false;
  }
  return true;
}

}  // namespace autologon
