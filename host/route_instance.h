// An instance of our plug-in as the route and editor commands set one up and
// run it: opened at the session's rate and block size, resumed, then put on its
// port in its mode. The instance belongs to the session that created it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/hosted_instance.h"
#include "host/route_scenario.h"

namespace brinmesh::host {

// The plug-in's parameters the sessions set.
constexpr int32_t kModeParameter = 0;
constexpr int32_t kPortParameter = 1;
constexpr float kPortParameterStep = 0.125f;

// [GUI thread] Null with `error` set when the plug-in makes no instance.
std::unique_ptr<HostedInstance> createRouteInstance(std::shared_ptr<PluginLibrary> library,
                                                    const RouteInstanceSetup& setup, int32_t blockSize,
                                                    float sampleRate, std::string& error);

// [audio thread] One block through processReplacing, or process when the plug-in lacks it.
void processBlock(HostedInstance& instance, int32_t frames);

}  // namespace brinmesh::host
