// Plays a song over and over through routed instances in real time, as a DAW's
// audio engine does while the user watches the editors: its own audio thread
// runs one block every blockSize / sampleRate seconds and sleeps in between.
// Owned by the editor session; the instances must outlive it.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "host/hosted_instance.h"
#include "host/song_blocks.h"

namespace brinmesh::host {

class LoopingPlayer {
public:
    // [GUI thread] Starts the audio thread. Each block `sender` gets its part of
    // the song and runs first, then every one of `receivers`; what they hand
    // back to the host is counted and dropped.
    LoopingPlayer(SongBlocks song, HostedInstance& sender, std::vector<HostedInstance*> receivers, int32_t blockSize,
                  float sampleRate);
    // [GUI thread] Stops the audio thread after its current block.
    ~LoopingPlayer() = default;
    LoopingPlayer(const LoopingPlayer&) = delete;
    LoopingPlayer& operator=(const LoopingPlayer&) = delete;

    // [any thread]
    int64_t blocksRun() const { return blocks.load(std::memory_order_relaxed); }
    // [any thread] MIDI events instance `index` handed its host so far: 0 is the
    // sender, 1 the first receiver, and so on.
    int64_t eventsOut(size_t index) const { return eventCounts[index].load(std::memory_order_relaxed); }

private:
    void run(const std::stop_token& stop);
    void runInstance(HostedInstance& instance, size_t index);

    SongBlocks song;
    HostedInstance& sender;
    std::vector<HostedInstance*> receivers;
    int32_t blockSize;
    float sampleRate;
    std::atomic<int64_t> blocks{0};
    std::vector<std::atomic<int64_t>> eventCounts;
    // Last, so the thread starts after everything it reads and stops before it goes.
    std::jthread audioThread;
};

}  // namespace brinmesh::host
