// Pairing the note-ons a receiver handed its host with those the senders were
// given, and the histogram line `route` prints from the delays.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/delay_histogram.h"

namespace {

using namespace brinmesh::host;

// Pairs the note-ons and writes their delays, so each case is checked against the whole printed
// line.
std::string histogramText(const std::vector<NoteOnAt>& sent, const std::vector<NoteOnAt>& received) {
    std::ostringstream text;
    writeDelays(measureDelays(sent, received), text);
    return text.str();
}

TEST(DelayHistogram, PairsEachKeysOccurrencesInTurnAndCountsWhatIsMissing) {
    // As the cases read, a note-on is a channel, a key and a sample position. The line lists each
    // delay with its count in rising delay order, or none, then the lost and unmatched counts only
    // when they are nonzero.
    const struct {
        const char* name;
        std::vector<NoteOnAt> sent;
        std::vector<NoteOnAt> received;
        const char* expected;
    } cases[] = {
        {"nothing either side", {}, {}, "none"},
        {"equal delays", {{0, 60, 0}, {0, 64, 100}, {0, 67, 700}}, {{0, 60, 512}, {0, 64, 612}, {0, 67, 1212}},
         "512 x 3"},
        {"mixed delays, listed by delay",
         {{0, 60, 0}, {0, 64, 300}, {0, 67, 600}},
         {{0, 60, 0}, {0, 64, 812}, {0, 67, 600}},
         "0 x 2, 512 x 1"},
        {"a note never received", {{0, 60, 0}, {0, 64, 10}}, {{0, 64, 522}}, "512 x 1; notes lost: 1"},
        {"nothing received", {{0, 60, 0}, {0, 64, 10}}, {}, "none; notes lost: 2"},
        {"a receiver ahead of its sender", {{0, 60, 400}}, {{0, 60, 16}}, "-384 x 1"},
        // Received in another order than sent: each key keeps its own count.
        {"repeated keys pair n-th with n-th",
         {{0, 60, 0}, {0, 60, 10000}, {0, 64, 10000}, {0, 60, 20000}},
         {{0, 60, 512}, {0, 64, 10512}, {0, 60, 10512}, {0, 60, 20000}},
         "0 x 1, 512 x 3"},
        {"the first of a repeated key lost shifts nothing",
         {{0, 60, 0}, {0, 60, 48000}, {0, 60, 96000}},
         {{0, 60, 48512}, {0, 60, 96512}},
         "512 x 2; notes lost: 1"},
        {"the middle one lost", {{0, 60, 0}, {0, 60, 48000}, {0, 60, 96000}}, {{0, 60, 0}, {0, 60, 96000}},
         "0 x 2; notes lost: 1"},
        {"channels are told apart", {{0, 60, 0}, {9, 60, 5000}}, {{9, 60, 5000}, {0, 60, 512}}, "0 x 1, 512 x 1"},
        {"a note nobody sent", {{0, 60, 0}}, {{0, 60, 512}, {1, 60, 600}, {0, 60, 48000}}, "512 x 1; unmatched: 2"},
    };
    // In the repeated-keys case, key 60's receipts 512, 10512 and 20000 pair in turn with its
    // sends 0, 10000 and 20000, giving 512, 512 and 0, and key 64 adds one more 512: 0 x 1, 512 x
    // 3.
    for (const auto& c : cases) EXPECT_EQ(histogramText(c.sent, c.received), c.expected) << c.name;
}

}  // namespace
