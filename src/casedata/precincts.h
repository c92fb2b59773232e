#pragma once

#include <span>
#include <string_view>

namespace wsadnik {

// The county's precinct register in register order, UTF-8. One name stands
// twice (entries 71 and 98), as it does in the register.
std::span<const std::string_view> precinctRegister();

}  // namespace wsadnik
