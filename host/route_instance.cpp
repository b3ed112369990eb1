#include "host/route_instance.h"

namespace brinmesh::host {

std::unique_ptr<HostedInstance> createRouteInstance(std::shared_ptr<PluginLibrary> library,
                                                    const RouteInstanceSetup& setup, int32_t blockSize,
                                                    float sampleRate, std::string& error) {
    auto instance = HostedInstance::create(std::move(library), error);
    if (instance == nullptr) return nullptr;
    instance->open();
    instance->setSampleRate(sampleRate);
    instance->setBlockSize(blockSize);
    instance->resume();
    // Port before mode: a Send instance changes port and then becomes a
    // receiver of the port it is meant for, never one of port 0.
    instance->setParameter(kPortParameter, static_cast<float>(setup.port) * kPortParameterStep);
    instance->setParameter(kModeParameter, setup.mode == RouteMode::send ? 0.0f : 1.0f);
    return instance;
}

void processBlock(HostedInstance& instance, int32_t frames) {
    if (!instance.processReplacing(frames)) instance.process(frames);
}

}  // namespace brinmesh::host
