// The bits of a 32-bit value seen as another type of the same size (a real as its integer bits),
// for compilers whose library lacks std::bit_cast.
#pragma once

#include <cstring>
#include <type_traits>

namespace kelbar {

template <typename To, typename From>
To bitsAs(const From& from) {
  static_assert(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>);
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
}

}  // namespace kelbar
