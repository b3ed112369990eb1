// The real-time contract of the plug-in's audio-thread entry points:
// setParameter, getParameter, processEvents, process and processReplacing never
// allocate, never wait on a lock, never sleep, yield or make a system call,
// whatever the host's other threads do meanwhile to the same and other instances.
#include <array>
#include <atomic>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/host_callback.h"
#include "plugin/program_record.h"
#include "plugin/route_stats.h"
#include "tests/plugin/plugin_fixture.h"
#ifdef _WIN32
#include "tests/windows/import_call_detector.h"
#include "tests/windows/win32_host_window.h"
#else
#include "tests/realtime/blocking_call_detector.h"
#endif

namespace brinmesh::testing {
namespace {

using testing_support::AudioRole;
using testing_support::CallCounts;
using testing_support::takeThisThreadCounts;

constexpr int kAudioBlocks = 2000;
constexpr int kControlThreads = 4;

enum EntryPoint { SetParameter, GetParameter, ProcessEvents, Process, ProcessReplacing, kEntryPointCount };
constexpr const char* kEntryPointNames[kEntryPointCount] = {"setParameter", "getParameter",
                                                             "processEvents", "process", "processReplacing"};

// Where an instance of the audio thread starts, and what its writes keep returning to.
struct Home {
    float mode;
    int port;
    bool thru;
};

// The audio thread's five writes to instance `index` in `block`: its home
// setting, left now and then on a schedule of its own, so that modes, ports,
// thru and timing (and so the latency) really change while MIDI flows. A
// write to Panic is a panic.
std::array<float, 5> parameterWrites(const Home& home, int index, int block) {
    const bool otherMode = (block + 11 * index) % 48 >= 40;
    const bool otherPort = (block + 7 * index) % 36 >= 30;
    const bool otherThru = (block / 16 + index) % 3 == 0;
    const int port = otherPort ? (home.port + 1) % 8 : home.port;
    return {otherMode ? 1.0f - home.mode : home.mode, static_cast<float>(port) * 0.125f,
            home.thru != otherThru ? 1.0f : 0.0f, (block + index) % 2 == 0 ? 1.0f : 0.0f,
            (block / 8 + index) % 2 == 0 ? 1.0f : 0.0f};
}

// Only the Send instance's host plays this controller, so a receiver that
// hands it on heard it through the port.
constexpr int kSenderController = 20;

std::array<vst2::VstMidiEvent, 6> blockMidi(int block, int lastController) {
    return {noteOn(0, 48 + block % 24), noteOff(0, 48 + (block + 12) % 24), noteOn(1, 60 + block % 12, 90),
            noteOff(1, 60 + (block + 6) % 12), controller(0, 1, block % 128), controller(0, lastController, 100)};
}

bool fromSender(const vst2::VstMidiEvent& event) {
    return (static_cast<uint8_t>(event.midiData[0]) & 0xF0) == 0xB0 &&
           static_cast<uint8_t>(event.midiData[1]) == kSenderController;
}

// A valid stored program, as a host restores one from a project: a preset
// is the 60-byte record, a bank adds one spare byte.
std::vector<uint8_t> storedProgram(int round, bool preset) {
    ProgramRecord record{};
    const std::string name = "restored " + std::to_string(round);
    std::strncpy(record.name, name.c_str(), sizeof record.name - 1);
    record.mode = static_cast<int8_t>(round % 2);
    record.port = static_cast<int8_t>(round % 3);
    record.thru = static_cast<int8_t>(round / 2 % 2);
    record.timing = static_cast<int8_t>(round / 4 % 2);
    std::vector<uint8_t> bytes(sizeof record + (preset ? 0 : 1), 0);
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

using RealtimeContract = PluginTest;

#ifdef _WIN32
// The host's GUI thread meanwhile: every running instance's editor open in a
// window of the host's, its messages dispatched and idled until the audio
// thread is done, then closed.
void watchEditorsUntil(const std::array<HostedInstance*, 4>& instances, const std::atomic<bool>& done) {
    if ((instances[0]->effect().flags & vst2::effFlagsHasEditor) == 0) return;
    std::vector<std::unique_ptr<Win32HostWindow>> windows;
    for (HostedInstance* instance : instances) {
        windows.push_back(std::make_unique<Win32HostWindow>(170, 200));
        EXPECT_EQ(instance->dispatch(vst2::effEditOpen, 0, 0, windows.back()->handle()), 1);
    }
    while (!done.load()) {
        Win32HostWindow::pumpMessages(std::chrono::milliseconds(10));
        for (HostedInstance* instance : instances) instance->dispatch(vst2::effEditIdle);
    }
    for (HostedInstance* instance : instances) instance->dispatch(vst2::effEditClose);
}
#endif

TEST_F(RealtimeContract, AudioEntryPointsNeverBlockAllocateOrCallTheKernelWhileTheHostIsBusy) {
#ifdef _WIN32
    ASSERT_GT(testing_support::watchedImportCount(), 0u) << "the DLL's imports are not watched";
#endif
    const std::array<Home, 4> homes{{{kSend, 1, true}, {kReceive, 1, false}, {kReceive, 1, true}, {kSend, 5, false}}};
    std::array<HostedInstance*, 4> audio{};
    for (size_t i = 0; i < homes.size(); ++i) {
        audio[i] = &make(homes[i].mode, homes[i].port, homes[i].thru);
        audio[i]->reserveRecording(1 << 14, 1 << 14);
    }
    // Never run by the audio thread: the host suspends only instances it is not processing.
    HostedInstance& idle = make(kSend, 1);

    std::atomic<bool> audioDone{false};
    std::array<std::atomic<uint64_t>, kControlThreads> controlRounds{};
    auto controlLoop = [&](int thread, auto&& round) {
        return std::thread([&, thread, round] {
            for (int n = 0; !audioDone.load(); ++n) {
                round(n);
                controlRounds[static_cast<size_t>(thread)].fetch_add(1);
                // Five threads share two cores on the build machines.
                std::this_thread::yield();
            }
        });
    };

    std::array<CallCounts, kEntryPointCount> counted{};
    std::array<uint64_t, 4> heardFromSender{};
    std::thread audioThread([&] {
        // Every control thread has started its work before the first block.
        for (auto& rounds : controlRounds) {
            while (rounds.load() == 0) std::this_thread::yield();
        }
        // The host tells the time, rolling, as a DAW does: each block asks for it.
        vst2::VstTimeInfo time{};
        const host::ProcessingScope timeline(host::kProcessLevelRealtime, &time);
        for (int block = 0; block < kAudioBlocks; ++block) {
            time = host::blockTime(host::Transport::rolling, int64_t{block} * kBlock, 48000.0f, 0.0);
            const auto played = blockMidi(block, 7);
            const auto playedToSender = blockMidi(block, kSenderController);
            {
                AudioRole role;
                auto attribute = [&](EntryPoint entry) { counted[entry] += takeThisThreadCounts(); };
                for (size_t i = 0; i < audio.size(); ++i) {
                    HostedInstance& instance = *audio[i];
                    const auto writes = parameterWrites(homes[i], static_cast<int>(i), block);
                    for (int32_t parameter = 0; parameter < static_cast<int32_t>(writes.size()); ++parameter) {
                        instance.setParameter(parameter, writes[static_cast<size_t>(parameter)]);
                        attribute(SetParameter);
                        instance.getParameter(parameter);
                        attribute(GetParameter);
                    }
                    instance.sendEvents(i == 0 ? playedToSender : played);
                    attribute(ProcessEvents);
                    if (block % 4 == 3) {
                        instance.process(kBlock);
                        attribute(Process);
                    } else {
                        instance.processReplacing(kBlock);
                        attribute(ProcessReplacing);
                    }
                }
            }
            // The host's side of the block, which copies what it received.
            for (size_t i = 0; i < audio.size(); ++i) {
                for (const auto& event : audio[i]->takeMidiOut()) heardFromSender[i] += fromSender(event) ? 1 : 0;
                audio[i]->clearCalls();
            }
            // A real audio thread waits for the device here, which is when
            // the control threads get a core when there are few.
            std::this_thread::yield();
        }
        audioDone = true;
    });

    std::array<std::thread, kControlThreads> control{
        // Project save and load on the running instances.
        controlLoop(0, [&](int n) {
            HostedInstance& instance = *audio[static_cast<size_t>(n) % audio.size()];
            instance.getChunk(n % 2 == 0);
            instance.setChunk(storedProgram(n, n % 2 == 0), n % 2 == 0);
        }),
        // The host's GUI: names, displays, statistics and automation of the running instances.
        controlLoop(1, [&](int n) {
            HostedInstance& instance = *audio[static_cast<size_t>(n) % audio.size()];
            instance.programName();
            instance.setProgramName("take " + std::to_string(n));
            instance.programNameIndexed(0);
            instance.parameterDisplay(n % 5);
            RouteStats stats{};
            instance.routeStats(stats);
            instance.setParameter(kThru, static_cast<float>(n / 4 % 2));
            instance.setParameter(kTiming, static_cast<float>(n / 8 % 2));
            instance.dispatch(vst2::effEditIdle);
            instance.getParameter(kPort);
        }),
        // An instance on the audio instances' port stopped and started again.
        controlLoop(2, [&](int n) {
            idle.suspend();
            idle.setParameter(kMode, static_cast<float>(n % 2));
            idle.resume();
        }),
        // Instances added to and removed from the project.
        controlLoop(3, [&](int n) {
            std::unique_ptr<HostedInstance> added = tryCreate();
            if (!added) return;
            added->setParameter(kPort, static_cast<float>(n % 8) * 0.125f);
            added->setParameter(kMode, static_cast<float>(n % 2));
            added->getChunk(false);
        }),
    };
#ifdef _WIN32
    watchEditorsUntil(audio, audioDone);
#endif
    audioThread.join();
    for (std::thread& thread : control) thread.join();

    CallCounts total;
    for (size_t entry = 0; entry < kEntryPointCount; ++entry) {
        EXPECT_EQ(counted[entry].breaches(), 0u)
            << kEntryPointNames[entry] << " on the audio thread made: " << counted[entry].report();
        total += counted[entry];
    }
    if (total.breaches() == 0 && total.informative() != 0) {
        std::cout << "[   NOTE   ] the audio thread made: " << total.report() << '\n';
    }
    // The same instances really route: once the control threads are done
    // moving them around, their home settings carry the sender's MIDI.
    heardFromSender = {};
    for (size_t i = 0; i < audio.size(); ++i) {
        audio[i]->setChunk(storedProgram(0, true), true);
        audio[i]->setParameter(kMode, homes[i].mode);
        audio[i]->setParameter(kPort, static_cast<float>(homes[i].port) * 0.125f);
        audio[i]->setParameter(kThru, homes[i].thru ? 1.0f : 0.0f);
    }
    for (int block = 0; block < 8; ++block) {
        for (size_t i = 0; i < audio.size(); ++i) {
            const auto played = blockMidi(block, i == 0 ? kSenderController : 7);
            audio[i]->sendEvents(played);
            audio[i]->processReplacing(kBlock);
            for (const auto& event : audio[i]->takeMidiOut()) heardFromSender[i] += fromSender(event) ? 1 : 0;
        }
    }
    EXPECT_GT(heardFromSender[1], 0u);
    EXPECT_GT(heardFromSender[2], 0u);
}

}  // namespace
}  // namespace brinmesh::testing
