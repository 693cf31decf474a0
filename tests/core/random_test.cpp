// The per-thread generator: the target runtime's sequence, reseeding, and
// one independent state per thread.
#include "core/random.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

std::vector<uint32_t> Draw(int n) {
    std::vector<uint32_t> v;
    for (int i = 0; i < n; ++i) v.push_back(px::Rand());
    return v;
}

TEST(Random, SequenceOfTheTargetRuntime) {
    // Seed 1 (also a fresh thread's start) and seed 0 of the target's rand.
    px::Srand(1);
    EXPECT_EQ(Draw(5), (std::vector<uint32_t>{41, 18467, 6334, 26500, 19169}));
    px::Srand(0);
    EXPECT_EQ(Draw(3), (std::vector<uint32_t>{38, 7719, 21238}));
    // The state wraps modulo 2^32 and only 15 bits come out.
    px::Srand(0xFFFFFFFFu);
    for (uint32_t v : Draw(1000)) EXPECT_LE(v, px::kRandMax);
}

TEST(Random, EachThreadHasItsOwnStateStartingAtSeedOne) {
    px::Srand(12345);
    const uint32_t mainFirst = px::Rand();
    std::vector<uint32_t> other;
    std::thread t([&] {
        other = Draw(2);
        px::Srand(99);  // must not reach the main thread
    });
    t.join();
    EXPECT_EQ(other, (std::vector<uint32_t>{41, 18467}));
    px::Srand(12345);
    EXPECT_EQ(px::Rand(), mainFirst);
}

}  // namespace
