// The chunks a host stores with its project: the 60-byte program as a preset,
// followed by one spare byte as a bank. Restored chunks are checked before
// anything of them is used, since they come from files on disk.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "plugin/port_bus.h"
#include "plugin/thread_role.h"
#include "plugin/vst_plugin.h"

namespace brinmesh {
namespace {

constexpr int32_t kPresetChunkSize = sizeof(ProgramRecord);
constexpr int32_t kBankChunkSize = sizeof(ProgramRecord) + 1;

// Makes a record from outside safe to use: a name cut at 47 characters when it
// has no terminator, Receive for any mode byte but 0, a port within 0 to 7,
// and thru and In time on for any non-zero byte.
ProgramRecord sanitised(ProgramRecord record) {
    if (std::memchr(record.name, '\0', sizeof record.name) == nullptr) record.name[sizeof record.name - 1] = '\0';
    record.mode = record.mode == 0 ? 0 : 1;
    record.port = std::clamp<int8_t>(record.port, 0, kPortCount - 1);
    record.thru = record.thru != 0 ? 1 : 0;
    record.timing = record.timing != 0 ? 1 : 0;
    return record;
}

}  // namespace

int32_t VSTPlugin::getChunk(void** data, bool isPreset) {
    thread_role::expectNotOnAudioPath("getChunk");
    std::lock_guard<std::mutex> lock(programGuard);
    ProgramRecord record = program;
    const Settings requested = settings.requested();
    record.mode = requested.mode == Receive ? 1 : 0;
    record.port = static_cast<int8_t>(requested.port);
    record.thru = requested.thru ? 1 : 0;
    record.timing = requested.timing == InTime ? 1 : 0;
    std::memcpy(chunk, &record, sizeof record);
    chunk[sizeof record] = bankSpare;
    *data = chunk;
    return isPreset ? kPresetChunkSize : kBankChunkSize;
}

int32_t VSTPlugin::setChunk(void* data, int32_t size, bool isPreset) {
    thread_role::expectNotOnAudioPath("setChunk");
    if (data == nullptr) return 0;
    if (isPreset ? size < kPresetChunkSize : size != kBankChunkSize) return 0;
    ProgramRecord restored;
    std::memcpy(&restored, data, sizeof restored);
    restored = sanitised(restored);
    {
        std::lock_guard<std::mutex> lock(programGuard);
        program = restored;
        if (!isPreset) bankSpare = static_cast<const uint8_t*>(data)[kPresetChunkSize];
        // The restored place takes effect at once, whether or not the host
        // sets a program or the parameter values afterwards.
        settings.post([&restored](Settings& wanted) {
            wanted = Settings{restored.mode != 0 ? Receive : Send, restored.port, restored.thru != 0,
                              restored.timing != 0 ? InTime : Live};
        });
    }
    applySettings();
    tellHostOfLatency();
    for (int32_t index : {ModeParameter, PortParameter, ThruParameter, TimingParameter}) notifyEditor(index);
    postEditorUpdate();
    return 1;
}

}  // namespace brinmesh
