/*
 * Splits the text at commas and turns each item into a mode and port, in order. Each item is S or
 * R in either case, followed by one digit below kPortCount.
 */
#include "host/route_scenario.h"

#include <sstream>

namespace brinmesh::host {

std::optional<std::vector<RouteInstanceSetup>> parseScenario(const std::string& text, std::string& error) {
    std::vector<RouteInstanceSetup> setups;
    std::istringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        // "s3" is accepted; "S8", "S10", "X3" and an empty item such as the first one in ",S3" are
        // rejected.
        const bool known = item.size() == 2 && (item[0] == 'S' || item[0] == 'R' || item[0] == 's' || item[0] == 'r') &&
                           item[1] >= '0' && item[1] < '0' + kPortCount;
        if (!known) {
            error = "bad scenario item '" + item + "': expected S or R followed by a port 0 to 7";
            return std::nullopt;
        }
        const RouteMode mode = (item[0] == 'S' || item[0] == 's') ? RouteMode::send : RouteMode::receive;
        setups.push_back({mode, item[1] - '0'});
    }
    // getline yields no empty item after a final comma, so "S3," would pass without this check.
    // setups.empty() is tested first, which keeps text.back() off an empty string.
    if (setups.empty() || text.back() == ',') {
        error = "bad scenario '" + text + "': expected items like S3,R3,R4";
        return std::nullopt;
    }
    return setups;
}

const char* modeName(RouteMode mode) { return mode == RouteMode::send ? "send" : "receive"; }

}  // namespace brinmesh::host
