// Where a side thread runs: off its maker's core wherever the process may run on another, and
// still on the one core where that is all there is.
#include "ui/SideThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sched.h>
#include <vector>

namespace {

std::vector<int> AllowedCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cores;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int core = 0; core < CPU_SETSIZE; ++core)
            if (CPU_ISSET(core, &set))
                cores.push_back(core);
    return cores;
}

// Limits the calling thread to cores for the test's length.
class TCoresScope {
public:
    explicit TCoresScope(const std::vector<int>& cores) {
        sched_getaffinity(0, sizeof saved_, &saved_);
        cpu_set_t set;
        CPU_ZERO(&set);
        for (const int core : cores)
            CPU_SET(core, &set);
        EXPECT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
    }
    ~TCoresScope() { sched_setaffinity(0, sizeof saved_, &saved_); }
    TCoresScope(const TCoresScope&) = delete;
    TCoresScope& operator=(const TCoresScope&) = delete;

private:
    cpu_set_t saved_;
};

// What the work saw of where it ran, and where its maker ran as it made the thread.
struct TWhere {
    int core = -1;
    std::vector<int> cores;
    int makerBefore = -1;
    int makerAfter = -1;
};

TWhere RunAside() {
    TWhere where;
    where.makerBefore = sched_getcpu();
    TSideThread thread([&where] {
        where.cores = AllowedCores();
        where.core = sched_getcpu();
    });
    where.makerAfter = sched_getcpu();
    EXPECT_TRUE(thread.Joinable());
    thread.Join();
    EXPECT_FALSE(thread.Joinable());
    return where;
}

TEST(SideThreadTest, RunsOffTheMakersCore) {
    const std::vector<int> allowed = AllowedCores();
    if (allowed.size() < 2)
        GTEST_SKIP() << "the process may run on one core only";
    const TCoresScope scope({allowed[0], allowed[1]});
    // The maker may move between cores while the thread is made; a round where it did not tells.
    for (int round = 0; round < 100; ++round) {
        const TWhere where = RunAside();
        if (where.makerAfter != where.makerBefore)
            continue;
        const int other = where.makerBefore == allowed[0] ? allowed[1] : allowed[0];
        EXPECT_EQ(where.cores, std::vector<int>{other});
        EXPECT_EQ(where.core, other);
        return;
    }
    FAIL() << "the maker moved between cores in every round";
}

TEST(SideThreadTest, RunsOnTheOnlyCore) {
    const std::vector<int> allowed = AllowedCores();
    ASSERT_FALSE(allowed.empty());
    const TCoresScope scope({allowed[0]});
    const TWhere where = RunAside();
    EXPECT_EQ(where.cores, std::vector<int>{allowed[0]});
    EXPECT_EQ(where.core, allowed[0]);
}

TEST(SideThreadTest, MovedThreadIsJoinedOnceByItsNewOwner) {
    std::atomic<int> runs = 0;
    TSideThread first([&runs] { ++runs; });
    TSideThread second = std::move(first);
    // What is left of a moved thread is the point: it must hold nothing to join.
    // NOLINTNEXTLINE(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
    EXPECT_FALSE(first.Joinable());
    EXPECT_TRUE(second.Joinable());
    second.Join();
    EXPECT_EQ(runs, 1);
    second.Join();
    EXPECT_FALSE(second.Joinable());
}

} // namespace
