/*
 * Writes a plain-text report of a hosted VST2 plug-in. writePluginInfo opens the instance, then
 * prints its names, unique ID, channel counts, flags, category, program, every parameter's name,
 * display and label, and the answer to each capability in kCommonCanDos. Small helpers turn raw
 * integers into readable text: fourCharText for four-byte codes, flagNames for flag bits,
 * categoryName for category numbers and hex for zero-padded hexadecimal.
 */
#include "host/plugin_info.h"

#include <array>
#include <cctype>
#include <iomanip>
#include <sstream>

namespace brinmesh::host {
namespace {

struct NamedFlag {
    int32_t bit;
    const char* name;
};

// Names come out in flagNames in this table's order.
constexpr NamedFlag kFlagNames[] = {
    {vst2::effFlagsHasEditor, "HasEditor"},
    {vst2::effFlagsHasClip, "HasClip"},
    {vst2::effFlagsHasVu, "HasVu"},
    {vst2::effFlagsCanMono, "CanMono"},
    {vst2::effFlagsCanReplacing, "CanReplacing"},
    {vst2::effFlagsProgramChunks, "ProgramChunks"},
    {vst2::effFlagsIsSynth, "IsSynth"},
    {vst2::effFlagsNoSoundInStop, "NoSoundInStop"},
    {vst2::effFlagsCanDoubleReplacing, "CanDoubleReplacing"},
};

// The plug-in categories of the interface, numbered from 0.
constexpr std::array<const char*, 12> kCategoryNames = {
    "unknown", "effect", "synth", "analysis", "mastering", "spatializer",
    "room fx", "surround fx", "restoration", "offline process", "shell", "generator",
};

// Callers pass values already cast to uint32_t, so they are never negative; hex(255, 8) gives
// "0x000000ff", and width 0 adds no padding.
std::string hex(int64_t value, int width) {
    std::ostringstream text;
    text << "0x" << std::hex << std::setw(width) << std::setfill('0') << value;
    return text.str();
}

}  // namespace

// The most significant byte comes first, and unprintable bytes become '.', so 0x41000043 gives
// "A..C"; the cast to uint32_t keeps the shifts of a negative code from sign-extending, and the
// unsigned char keeps isprint defined.
std::string fourCharText(int32_t code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto byte = static_cast<unsigned char>((static_cast<uint32_t>(code) >> shift) & 0xFF);
        text += std::isprint(byte) != 0 ? static_cast<char>(byte) : '.';
    }
    return text;
}

// Each named bit is cleared once printed, so only bits no entry covers reach the second loop,
// which prints them in ascending order as "bitN"; with no bits set the result is "(none)".
std::string flagNames(int32_t flags) {
    std::string names;
    auto remaining = static_cast<uint32_t>(flags);
    for (const NamedFlag& flag : kFlagNames) {
        if ((remaining & static_cast<uint32_t>(flag.bit)) == 0) continue;
        // A space goes only between names, never before the first.
        names += names.empty() ? "" : " ";
        names += flag.name;
        remaining &= ~static_cast<uint32_t>(flag.bit);
    }
    for (int bit = 0; bit < 32; ++bit) {
        if ((remaining & (1u << bit)) == 0) continue;
        names += names.empty() ? "" : " ";
        names += "bit" + std::to_string(bit);
    }
    return names.empty() ? "(none)" : names;
}

std::string categoryName(int32_t category) {
    // Testing for a negative value before the size_t cast keeps -1 from wrapping to a huge index;
    // out-of-range values print as, for example, "category 12".
    if (category >= 0 && static_cast<size_t>(category) < kCategoryNames.size()) {
        return kCategoryNames[static_cast<size_t>(category)];
    }
    return "category " + std::to_string(category);
}

// open is called before the AEffect fields are read or any query is made.
void writePluginInfo(HostedInstance& instance, std::ostream& out) {
    instance.open();
    const vst2::AEffect& effect = instance.effect();
    // The unique ID is printed twice, as text and as the hex of its 32 bits.
    out << "effect name:    " << instance.effectName() << '\n'
        << "vendor:         " << instance.vendor() << '\n'
        << "product:        " << instance.product() << '\n'
        << "vendor version: " << instance.vendorVersion() << '\n'
        << "unique ID:      '" << fourCharText(effect.uniqueID) << "' ("
        << hex(static_cast<uint32_t>(effect.uniqueID), 8) << ")\n"
        << "VST version:    " << instance.vstVersion() << '\n'
        << "inputs:         " << effect.numInputs << '\n'
        << "outputs:        " << effect.numOutputs << '\n'
        << "flags:          " << flagNames(effect.flags) << " (" << hex(static_cast<uint32_t>(effect.flags), 0)
        << ")\n";
    const int32_t category = instance.category();
    out << "category:       " << categoryName(category) << " (" << category << ")\n"
        << "programs:       " << effect.numPrograms << '\n';
    // The current program line appears only when the plug-in has programs.
    if (effect.numPrograms > 0) out << "current program: '" << instance.programName().text << "'\n";
    out << "parameters:     " << effect.numParams << '\n';
    // One line per parameter from 0 to numParams minus 1; there are none when numParams is 0 or
    // less.
    for (int32_t i = 0; i < effect.numParams; ++i) {
        out << "  [" << i << "] name '" << instance.parameterName(i).text << "', display '"
            << instance.parameterDisplay(i).text << "', label '" << instance.parameterLabel(i).text << "'\n";
    }
    out << "can do:\n";
    for (const char* capability : kCommonCanDos) {
        // std::left stays set on out after this returns, while setw pads only the next field, so
        // names line up in a 20-character column.
        out << "  " << std::left << std::setw(20) << capability << ' ' << instance.canDo(capability) << '\n';
    }
}

}  // namespace brinmesh::host
