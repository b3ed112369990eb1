// The audio a host hands one plug-in instance per block: input and output
// channels of a fixed frame capacity, and the pointer arrays process calls take.
// Owned by HostedInstance; resized only off the audio thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace brinmesh::host {

class AudioBuffers {
public:
    // [GUI thread] Keeps existing samples where channels and frames remain.
    void resize(int32_t inputs, int32_t outputs, size_t frames);

    // [any thread]
    size_t frameCapacity() const { return frames; }
    int32_t inputCount() const { return static_cast<int32_t>(inputChannels.size()); }
    int32_t outputCount() const { return static_cast<int32_t>(outputChannels.size()); }

    // [audio thread]
    std::span<float> input(int32_t channel);
    std::span<float> output(int32_t channel);
    // [audio thread]
    void clearOutputs();
    // [audio thread] Never null, even with no channels, as some plug-ins index them anyway.
    float** inputPointers() { return inputTable.data(); }
    float** outputPointers() { return outputTable.data(); }

private:
    size_t frames = 0;
    std::vector<std::vector<float>> inputChannels;
    std::vector<std::vector<float>> outputChannels;
    std::vector<float*> inputTable;
    std::vector<float*> outputTable;
};

}  // namespace brinmesh::host
