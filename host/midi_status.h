// What a MIDI status byte says about its message, for the MIDI file reader and
// writer: its length on the wire, and how errors name the byte. Functions of
// their argument alone, for any thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace brinmesh::host {

// Bytes on the wire of a message with this status, the status included; 0 for
// a data byte, for sysex, escapes and meta events (their length is written
// out) and for F4, F5 and FD, which MIDI leaves undefined.
inline int midiMessageLength(uint8_t status) {
    if (status < 0x80) return 0;
    if (status < 0xF0) return (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 2 : 3;
    switch (status) {
        case 0xF2: return 3;
        case 0xF1:
        case 0xF3: return 2;
        case 0xF6:
        case 0xF8:
        case 0xF9:
        case 0xFA:
        case 0xFB:
        case 0xFC:
        case 0xFE: return 1;
        default: return 0;
    }
}

inline std::string byteText(uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

}  // namespace brinmesh::host
