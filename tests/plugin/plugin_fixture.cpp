/*
 * Sets up what the plug-in tests share. The plug-in library is loaded once, on first use, and kept
 * for the whole run. Builders turn MIDI bytes into host events and back. PluginTest owns every
 * instance it creates in a vector, so the references that create and make return stay valid only
 * until close or TearDown erases that instance. runBlock and runBlocks call processReplacing in
 * the order the caller lists them, which the tests use to run senders before receivers.
 */
#include "tests/plugin/plugin_fixture.h"

#include "plugin/route_stats.h"

namespace brinmesh::testing {

std::shared_ptr<host::PluginLibrary> pluginLibrary() {
    // The lambda runs once per process, through a function-local static. A failed load is reported
    // once, and every later call returns the same null pointer.
    static std::shared_ptr<host::PluginLibrary> library = [] {
        std::string error;
        auto loaded = host::PluginLibrary::load(BRINMESH_PLUGIN_PATH, error);
        if (!loaded) ADD_FAILURE() << "cannot load " << BRINMESH_PLUGIN_PATH << ": " << error;
        return loaded;
    }();
    return library;
}

vst2::VstMidiEvent midi(uint8_t status, uint8_t data1, uint8_t data2, int32_t deltaFrames) {
    vst2::VstMidiEvent event{};
    event.type = vst2::kVstMidiType;
    event.byteSize = 24;
    event.deltaFrames = deltaFrames;
    event.midiData[0] = static_cast<char>(status);
    event.midiData[1] = static_cast<char>(data1);
    event.midiData[2] = static_cast<char>(data2);
    return event;
}

Bytes bytesOf(const std::vector<vst2::VstMidiEvent>& events) {
    Bytes bytes;
    for (const auto& event : events) {
        // Only the status byte and two data bytes are kept. Each is widened through uint8_t, so
        // 0x90 compares as 144 rather than as a negative char.
        bytes.push_back({static_cast<uint8_t>(event.midiData[0]), static_cast<uint8_t>(event.midiData[1]),
                         static_cast<uint8_t>(event.midiData[2])});
    }
    return bytes;
}

void PluginTest::TearDown() {
    // Closing in reverse keeps the bus free for the next test.
    while (!instances.empty()) instances.pop_back();
}

std::unique_ptr<HostedInstance> PluginTest::tryCreate() {
    std::string error;
    auto instance = HostedInstance::create(pluginLibrary(), error);
    // Returns null before any setup, so a refused instance is never resumed or configured.
    if (!instance) return nullptr;
    // The start-up order is sample rate and block size, then resume, then the first setProgram.
    instance->setSampleRate(48000.0f);
    instance->setBlockSize(kBlock);
    instance->resume();
    instance->setProgram(0);
    return instance;
}

HostedInstance& PluginTest::create() {
    auto instance = tryCreate();
    if (!instance) {
        ADD_FAILURE() << "the plug-in made no instance";
        // Throwing ends the test body, because callers receive a reference and cannot be handed
        // null.
        throw std::runtime_error("no instance");
    }
    instances.push_back(std::move(instance));
    return *instances.back();
}

HostedInstance& PluginTest::make(float mode, int port, bool thru) {
    HostedInstance& instance = create();
    instance.setParameter(kMode, mode);
    // Ports are written in steps of 0.125, so port 3 becomes 0.375.
    instance.setParameter(kPort, static_cast<float>(port) * 0.125f);
    instance.setParameter(kThru, thru ? 1.0f : 0.0f);
    // Settle the releases a new setting starts, then forget what came out.
    runBlocks(3, {&instance});
    instance.takeMidiOut();
    return instance;
}

void PluginTest::close(HostedInstance& instance) {
    // Searches by address. Erasing the unique_ptr destroys the instance, so any reference a test
    // still holds to it dangles afterwards.
    for (auto it = instances.begin(); it != instances.end(); ++it) {
        if (it->get() == &instance) {
            instances.erase(it);
            return;
        }
    }
    ADD_FAILURE() << "closing an instance the test does not own";
}

RouteStats PluginTest::statsOf(HostedInstance& instance) {
    RouteStats stats{};
    stats.structSize = sizeof stats;
    // A failed query counts as a test failure, and the zeroed stats are still returned.
    EXPECT_TRUE(instance.routeStats(stats));
    return stats;
}

int32_t PluginTest::slotOf(HostedInstance& instance) { return statsOf(instance).slot; }

void PluginTest::runBlock(std::initializer_list<HostedInstance*> list) {
    // Each listed instance runs once per call, first to last.
    for (HostedInstance* instance : list) instance->processReplacing(kBlock);
}

void PluginTest::runBlocks(int count, std::initializer_list<HostedInstance*> list) {
    for (int i = 0; i < count; ++i) runBlock(list);
}

}  // namespace brinmesh::testing
