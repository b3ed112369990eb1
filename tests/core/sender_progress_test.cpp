#include "plugin/sender_progress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace brinmesh {
namespace {

// What the writer publishes as its n-th block: every field follows from n,
// so a reader can tell a torn read from a whole one.
RunOrigin reachedAfter(int64_t n) {
    RunOrigin reached;
    reached.onTimeline = true;
    reached.jumped = n % 2 == 1;
    reached.timelineStart = n;
    reached.jumpFrom = 3 * n;
    reached.jumpTo = 5 * n;
    reached.recentBlock = static_cast<int32_t>(n % 4096);
    return reached;
}

bool whole(const RunOrigin& read) {
    const int64_t n = read.timelineStart;
    const RunOrigin expected = reachedAfter(n);
    return read.jumped == expected.jumped && read.jumpFrom == expected.jumpFrom && read.jumpTo == expected.jumpTo &&
           read.recentBlock == expected.recentBlock;
}

TEST(SenderProgress, AReaderSeesWholePublishesInOrderOrNothingWhileOneIsUnderWay) {
    SenderProgress progress;
    RunOrigin read;
    EXPECT_FALSE(progress.read(read)) << "nothing published yet";

    std::atomic<bool> stop{false};
    std::atomic<int64_t> published{0};
    std::thread writer([&] {
        for (int64_t n = 1; !stop.load(std::memory_order_relaxed); ++n) {
            progress.publish(reachedAfter(n));
            published.store(n, std::memory_order_relaxed);
        }
    });
    constexpr int64_t kReads = 20000;
    int64_t torn = 0;
    int64_t backwards = 0;
    int64_t latest = 0;
    for (int64_t seen = 0; seen < kReads;) {
        if (!progress.read(read)) continue;
        ++seen;
        if (!whole(read)) ++torn;
        if (read.timelineStart < latest) ++backwards;
        latest = read.timelineStart;
    }
    stop = true;
    writer.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(backwards, 0);
    ASSERT_TRUE(progress.read(read));
    EXPECT_EQ(read.timelineStart, published.load());

    // A standing transport is published as nothing to read.
    progress.publish(RunOrigin{});
    EXPECT_FALSE(progress.read(read));
}

}  // namespace
}  // namespace brinmesh
