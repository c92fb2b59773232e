#pragma once

#include <span>
#include <string_view>

namespace wsadnik {

// The county's precinct register in register order, UTF-8. One name stands
// twice (entries 71 and 98), as it does in the register.
std::span<const std::string_view> precinctRegister();

// The register as the case data dialog's list shows it: in Polish
// alphabetical order (comparePolish), the name standing twice in register
// order.
std::span<const std::string_view> precinctListOrder();

}  // namespace wsadnik
