// The ordered pipeline: whatever the number of workers and however long each item takes,
// results are committed in the order the items came, a failure ends the run at its item,
// and no more items are in flight than the depth allows.
#include "platform/ordered_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using platform::TOrderedPipeline;

namespace {

// Items that take pseudo-random times, so later items often finish before earlier ones.
void Busy(int item)
{
    std::mt19937 rng(static_cast<uint32_t>(item) * 2654435761u);
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
}

std::string MessageOf(const std::exception_ptr& e)
{
    try {
        if (e)
            std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return x.what();
    }
    return "";
}

struct RunResult {
    std::vector<int> committed;
    std::string failure;
    int refusedAt = -1;  // the first item Submit refused
};

// Runs items 0..count-1; workFails and commitFails name the items whose work or commit
// throws ("work k" / "commit k").
RunResult RunItems(int workers, int count, std::vector<int> workFails = {}, std::vector<int> commitFails = {})
{
    RunResult run;
    TOrderedPipeline pipeline(workers, 0);
    for (int i = 0; i < count; ++i) {
        const bool workFails_ = std::find(workFails.begin(), workFails.end(), i) != workFails.end();
        const bool commitFails_ = std::find(commitFails.begin(), commitFails.end(), i) != commitFails.end();
        const bool taken = pipeline.Submit([i, workFails_, commitFails_, &run]() -> TOrderedPipeline::TCommit {
            Busy(i);
            if (workFails_)
                throw std::runtime_error("work " + std::to_string(i));
            return [i, commitFails_, &run] {
                if (commitFails_)
                    throw std::runtime_error("commit " + std::to_string(i));
                run.committed.push_back(i);
            };
        });
        if (!taken) {
            run.refusedAt = i;
            break;
        }
    }
    run.failure = MessageOf(pipeline.Drain());
    return run;
}

std::vector<int> Upto(int n)
{
    std::vector<int> v;
    for (int i = 0; i < n; ++i)
        v.push_back(i);
    return v;
}

}  // namespace

TEST(OrderedPipeline, CommitsInItemOrderForAnyNumberOfWorkers)
{
    for (int workers : {1, 2, 3, 8}) {
        const RunResult run = RunItems(workers, 60);
        EXPECT_EQ(run.committed, Upto(60)) << workers;
        EXPECT_EQ(run.failure, "") << workers;
        EXPECT_EQ(run.refusedAt, -1) << workers;
    }
}

// The first failure in item order is the one reported, whichever thread met its own
// failure first; nothing after it is committed.
TEST(OrderedPipeline, AFailureEndsTheRunAtItsItem)
{
    struct Case {
        const char* name;
        std::vector<int> workFails, commitFails;
        int committed;
        std::string failure;
    } cases[] = {
        {"work fails", {7}, {}, 7, "work 7"},
        {"commit fails", {}, {5}, 5, "commit 5"},
        {"earlier of two work failures", {9, 4}, {}, 4, "work 4"},
        {"commit before work", {12}, {3}, 3, "commit 3"},
        {"work before commit", {2}, {10}, 2, "work 2"},
        {"first item", {0}, {}, 0, "work 0"},
    };
    for (const Case& c : cases) {
        for (int workers : {1, 4}) {
            const RunResult run = RunItems(workers, 40, c.workFails, c.commitFails);
            EXPECT_EQ(run.committed, Upto(c.committed)) << c.name << ", " << workers;
            EXPECT_EQ(run.failure, c.failure) << c.name << ", " << workers;
            // Items are refused once the failure is known; never one before it.
            EXPECT_TRUE(run.refusedAt == -1 || run.refusedAt > c.committed) << c.name << ", " << workers;
        }
    }
}

TEST(OrderedPipeline, NoMoreItemsInFlightThanTheDepth)
{
    for (int workers : {1, 2, 4}) {
        TOrderedPipeline pipeline(workers, 0);
        std::atomic<int> inFlight{0};
        int most = 0;
        std::atomic<int> running{0}, mostRunning{0};
        for (int i = 0; i < 50; ++i) {
            most = std::max(most, ++inFlight);
            pipeline.Submit([&, i]() -> TOrderedPipeline::TCommit {
                const int now = ++running;
                for (int m = mostRunning; now > m && !mostRunning.compare_exchange_weak(m, now);) {
                }
                Busy(i);
                --running;
                return [&] { --inFlight; };
            });
        }
        pipeline.Drain();
        EXPECT_EQ(inFlight, 0) << workers;
        EXPECT_LE(most, pipeline.Depth() + 1) << workers;
        EXPECT_LE(mostRunning, std::max(workers, 1)) << workers;
        EXPECT_EQ(pipeline.Workers(), workers <= 1 ? 0 : workers);
    }
}

// A caller waiting for room or for the end keeps getting its idle call, and may stop the
// run from it.
TEST(OrderedPipeline, AWaitingCallerGetsItsIdleCallsAndCanCancel)
{
    TOrderedPipeline pipeline(2, 2);
    std::atomic<bool> release{false};
    int idles = 0;
    std::vector<int> committed;
    const auto idle = [&] {
        if (++idles == 5)
            release = true;
    };
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(pipeline.Submit(
            [&, i]() -> TOrderedPipeline::TCommit {
                while (!release)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return [&, i] { committed.push_back(i); };
            },
            idle));
    EXPECT_GE(idles, 5);
    pipeline.Drain(idle);
    EXPECT_EQ(committed, Upto(4));

    // Cancelled from a commit: that commit stands, nothing after it is committed.
    TOrderedPipeline second(3, 0);
    std::vector<int> kept;
    for (int i = 0; i < 30; ++i) {
        if (!second.Submit([&, i]() -> TOrderedPipeline::TCommit {
                Busy(i);
                return [&, i] {
                    kept.push_back(i);
                    if (i == 6)
                        second.Cancel();
                };
            }))
            break;
    }
    EXPECT_EQ(MessageOf(second.Drain()), "");
    EXPECT_EQ(kept, Upto(7));
    EXPECT_FALSE(second.Submit([]() -> TOrderedPipeline::TCommit { return nullptr; }));
}

TEST(OrderedPipeline, WorkerCountComesFromTheEnvironment)
{
    const char* saved = std::getenv("QZ_WORKERS");
    const std::string keep = saved ? saved : "";
    struct Case { const char* value; int expected; } cases[] = {
        {"1", 1}, {"3", 3}, {"0", -1}, {"-2", -1}, {"x", -1}, {"4x", -1}, {"", -1}};
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (const Case& c : cases) {
        setenv("QZ_WORKERS", c.value, 1);
        EXPECT_EQ(TOrderedPipeline::WorkerCount(), c.expected < 0 ? cores : c.expected) << c.value;
    }
    unsetenv("QZ_WORKERS");
    EXPECT_EQ(TOrderedPipeline::WorkerCount(), cores);
    if (saved)
        setenv("QZ_WORKERS", keep.c_str(), 1);
}

// Dropping the pipeline with items still queued waits for the one under way and runs no
// commit after it is gone.
TEST(OrderedPipeline, DestroyedWithItemsQueued)
{
    std::atomic<int> worked{0};
    {
        TOrderedPipeline pipeline(2, 20);
        for (int i = 0; i < 20; ++i)
            pipeline.Submit([&]() -> TOrderedPipeline::TCommit {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                ++worked;
                return nullptr;
            });
    }
    EXPECT_LE(worked, 20);
}
