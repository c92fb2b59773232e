#pragma once

#include "nativehandle.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace wsadnik::platform {

// A point file opened for reading. Only regular files are opened: a FIFO
// would block and a device could feed the run forever.
class InputFile {
public:
    enum class Status { Open, IsFolder, CannotOpen };

    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    Status open(const std::string& path);
    // Bytes read into buf from offset on; 0 at the end of the file; -1 on a
    // read failure. Several threads may read at once.
    std::ptrdiff_t readAt(std::uint64_t offset, char* buf, std::size_t size);
    // The size when asked; 0 when it cannot be told.
    std::uint64_t size() const;
    void close();

private:
    NativeHandle m_handle = kNoHandle;
};

}  // namespace wsadnik::platform
