#include "plugin/nearest_integer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace brinmesh {
namespace {

struct RoundingCase {
    double value;
    int64_t expected;
};

class NearestInteger : public ::testing::TestWithParam<RoundingCase> {};

TEST_P(NearestInteger, RoundsWithTheOffsetAndTiesToEven) {
    EXPECT_EQ(nearestInteger(GetParam().value), GetParam().expected) << "value " << GetParam().value;
}

// The offset lifts an exact 0.5 to the next double, so it rounds up; larger
// ties are below the offset's reach and go to the even neighbour.
INSTANTIATE_TEST_SUITE_P(Cases, NearestInteger,
                         ::testing::Values(RoundingCase{0.0, 0}, RoundingCase{0.4, 0}, RoundingCase{0.5, 1},
                                           RoundingCase{0.6, 1}, RoundingCase{1.5, 2}, RoundingCase{2.5, 2},
                                           RoundingCase{3.5, 4}, RoundingCase{4.0, 4}, RoundingCase{-0.4, 0},
                                           RoundingCase{-1.5, -2}, RoundingCase{7.49, 7},
                                           RoundingCase{std::nan(""), 0},
                                           RoundingCase{std::numeric_limits<double>::infinity(), 1000000000000},
                                           RoundingCase{-std::numeric_limits<double>::infinity(), -1000000000000}));

}  // namespace
}  // namespace brinmesh
