/*
 * Holds one instance's audio. Each direction keeps its channels as vectors of floats, plus a
 * pointer table into them that is rebuilt on every resize.
 */
#include "host/audio_buffers.h"

#include <algorithm>
#include <stdexcept>

namespace brinmesh::host {
namespace {

void resizeChannels(std::vector<std::vector<float>>& channels, std::vector<float*>& table, int32_t count,
                    size_t frames) {
    // A negative count gives zero channels.
    channels.resize(static_cast<size_t>(std::max(count, 0)));
    for (auto& channel : channels) channel.resize(frames, 0.0f);
    // The table is rebuilt after the channels resize, because growing a channel can move its
    // samples. It always has at least one slot, so its data() is never null; with zero channels it
    // holds one null pointer.
    table.assign(std::max<size_t>(channels.size(), 1), nullptr);
    for (size_t i = 0; i < channels.size(); ++i) table[i] = channels[i].data();
}

}  // namespace

void AudioBuffers::resize(int32_t inputs, int32_t outputs, size_t frameCount) {
    frames = frameCount;
    resizeChannels(inputChannels, inputTable, inputs, frames);
    resizeChannels(outputChannels, outputTable, outputs, frames);
}

std::span<float> AudioBuffers::input(int32_t channel) {
    if (channel < 0 || channel >= inputCount()) throw std::out_of_range("no such input channel");
    return inputChannels[static_cast<size_t>(channel)];
}

std::span<float> AudioBuffers::output(int32_t channel) {
    if (channel < 0 || channel >= outputCount()) throw std::out_of_range("no such output channel");
    return outputChannels[static_cast<size_t>(channel)];
}

void AudioBuffers::clearOutputs() {
    for (auto& channel : outputChannels) std::fill(channel.begin(), channel.end(), 0.0f);
}

}  // namespace brinmesh::host
