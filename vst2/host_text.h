// Writing text into buffers that the host hands over: the interface promises
// only a small size for each, so every copy is cut to that size and terminated.
// Names are UTF-8, and a host shows half a character as garbage, so a cut never
// splits a well-formed character.
#pragma once

#include <cstddef>
#include <cstring>

namespace vst2 {

namespace utf8 {

constexpr bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the sequence `lead` starts; 0 for bytes that start none.
constexpr size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The second byte's narrower ranges after some leads keep out overlong forms,
// surrogates and values past U+10FFFF.
constexpr bool secondByteFits(unsigned char lead, unsigned char second) {
    const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    return second >= low && second <= high;
}

// [any thread] Where to cut `text` no later than `length`: the start of the
// well-formed sequence that straddles `length`, else `length` itself, so that
// bytes that form no character are cut where they fall. Reads no further than
// the terminator.
inline size_t characterCut(const char* text, size_t length) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    if (!isContinuation(bytes[length])) return length;
    size_t lead = length;
    while (lead > 0 && isContinuation(bytes[lead - 1])) --lead;
    if (lead == 0) return length;
    --lead;
    const size_t size = sequenceLength(bytes[lead]);
    if (size == 0 || lead + size <= length || !secondByteFits(bytes[lead], bytes[lead + 1])) return length;
    for (size_t i = lead + 2; i < lead + size; ++i)
        if (!isContinuation(bytes[i])) return length;
    return lead;
}

}  // namespace utf8

// [any thread] Copies at most capacity - 1 bytes of `text`, never ending inside a
// well-formed character, and always terminates.
inline void copyText(char* buffer, const char* text, size_t capacity) {
    if (buffer == nullptr || capacity == 0) return;
    const size_t length = utf8::characterCut(text, strnlen(text, capacity - 1));
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

}  // namespace vst2
