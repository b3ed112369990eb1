// Which instances `brinmesh-host route` creates: a mode and a port for each,
// written as "S3,R3,R3,R4" (Send or Receive, port 0 to 7) in order of creation.
// Parsed from the command line; consumed by the route session.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace brinmesh::host {

enum class RouteMode { send, receive };

struct RouteInstanceSetup {
    RouteMode mode;
    int port;
};

constexpr const char* kDefaultScenario = "S3,R3,R3,R4";
constexpr int kPortCount = 8;

// [any thread] Nothing with `error` set when the text is not a valid scenario.
std::optional<std::vector<RouteInstanceSetup>> parseScenario(const std::string& text, std::string& error);

// [any thread] "send" or "receive".
const char* modeName(RouteMode mode);

}  // namespace brinmesh::host
