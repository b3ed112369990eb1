/*
 * Drives LoopingPlayer's audio thread: each block the sender gets the song's events for it and
 * runs, then each receiver runs, and the MIDI each hands back is counted per instance and dropped.
 * The thread starts in the constructor and stops through the jthread's stop token, checked once
 * per block.
 */
#include "host/looping_player.h"

#include <algorithm>
#include <chrono>

#include "host/route_instance.h"

namespace brinmesh::host {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

LoopingPlayer::LoopingPlayer(SongBlocks song, HostedInstance& sender, std::vector<HostedInstance*> receivers,
                             int32_t blockSize, float sampleRate)
    : song(std::move(song)),
      sender(sender),
      receivers(std::move(receivers)),
      blockSize(blockSize),
      sampleRate(sampleRate),
      eventCounts(this->receivers.size() + 1),
      audioThread([this](std::stop_token stop) { run(stop); }) {}

void LoopingPlayer::run(const std::stop_token& stop) {
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(blockSize) / sampleRate));
    const int64_t songBlocks = song.blockCount();
    std::vector<vst2::VstMidiEvent> events;
    auto due = Clock::now();
    for (int64_t block = 0; !stop.stop_requested(); ++block) {
        // With 100 song blocks, block 250 plays song block 50; the song is rewound each time the
        // index wraps to 0.
        const int64_t songBlock = block % songBlocks;
        if (songBlock == 0) song.rewind();
        song.collect(songBlock * blockSize, events);
        sender.sendEvents(events);
        runInstance(sender, 0);
        for (size_t i = 0; i < receivers.size(); ++i) runInstance(*receivers[i], i + 1);
        blocks.store(block + 1, std::memory_order_relaxed);
        // After a block that overran the next starts at once, with no burst to catch up.
        due = std::max(due + period, Clock::now());
        std::this_thread::sleep_until(due);
    }
}

void LoopingPlayer::runInstance(HostedInstance& instance, size_t index) {
    processBlock(instance, blockSize);
    const auto handedBack = static_cast<int64_t>(instance.takeMidiOut().size());
    eventCounts[index].fetch_add(handedBack, std::memory_order_relaxed);
    // The recorder keeps everything until asked; nothing else reads it here.
    instance.takeBatches();
    instance.clearCalls();
}

}  // namespace brinmesh::host
