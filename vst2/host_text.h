// Writing text into buffers that the host hands over: the interface promises
// only a small size for each, so every copy is cut to that size and terminated.
#pragma once

#include <cstddef>
#include <cstring>

namespace vst2 {

// Copies at most capacity - 1 characters of `text` and always terminates.
inline void copyText(char* buffer, const char* text, size_t capacity) {
    if (buffer == nullptr || capacity == 0) return;
    const size_t length = strnlen(text, capacity - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

}  // namespace vst2
