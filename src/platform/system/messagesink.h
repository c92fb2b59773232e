#pragma once

#include <string_view>

namespace wsadnik {

// How the conversion core tells the user something. The window program shows
// a modal box, the command-line converter prints.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void tell(std::string_view text) = 0;  // UTF-8
};

}  // namespace wsadnik
