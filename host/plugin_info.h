// The report `brinmesh-host info` prints: everything a host learns about a
// VST 2 plug-in when it loads one. Used by the command-line tool and its tests.
#pragma once

#include <ostream>
#include <string>

#include "host/hosted_instance.h"

namespace brinmesh::host {

// Capabilities the report asks every plug-in about.
inline constexpr const char* kCommonCanDos[] = {
    "sendVstEvents",      "sendVstMidiEvent", "receiveVstEvents", "receiveVstMidiEvent", "receiveVstTimeInfo",
    "sendVstTimeInfo",    "offline",          "midiProgramNames", "bypass",
};

// [any thread] "Kars" style text of a four-character code; unprintable bytes as '.'.
std::string fourCharText(int32_t code);
// [any thread] Names of the set flags, space-separated; unknown bits as "bitN".
std::string flagNames(int32_t flags);
// [any thread]
std::string categoryName(int32_t category);

// [GUI thread] Opens the instance, asks it everything and writes the report.
void writePluginInfo(HostedInstance& instance, std::ostream& out);

}  // namespace brinmesh::host
