/*
 * Each item's work runs on worker threads, and the commits those works return run in the order the
 * items were submitted. Submit numbers each item and queues it. Workers take items from the queue,
 * run the work without the mutex and store the outcome in results_ under the item's number.
 * CommitReady then consumes results_ from nextCommit_ upward, one committing thread at a time. All
 * shared fields are guarded by mutex_. workReady_ wakes workers for new items, progress_ wakes
 * Submit and Drain whenever nextCommit_ advances, and with no threads Submit does everything
 * inline.
 */
#include "platform/ordered_pipeline.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace platform {

namespace {

// How often a waiting caller gets its idle call: often enough for a window to feel live.
constexpr auto kIdleInterval = std::chrono::milliseconds(10);
// Items in flight per worker: one being worked on, one waiting, one waiting for its turn.
constexpr int kItemsPerWorker = 3;
// Marks that no failed result was found: it is larger than any item number, so no item compares
// above it.
constexpr int64_t kNoFailure = std::numeric_limits<int64_t>::max();

}  // namespace

int TOrderedPipeline::WorkerCount()
{
    // from_chars must consume the whole text, so "" or "4x" fall back to the core count; "512"
    // gives 256.
    if (const char* text = std::getenv("QZ_WORKERS")) {
        int n = 0;
        const char* end = text + std::strlen(text);
        const auto [ptr, ec] = std::from_chars(text, end, n);
        if (ec == std::errc() && ptr == end && n >= 1)
            return std::min(n, 256);
    }
    // hardware_concurrency returns 0 when the count is unknown.
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(std::min(cores, 256u));
}

// With workers 4 and depth 0 this gives max(12, 4) = 12; depth 2 gives 4, so every worker can hold
// an item. A single worker gives 1.
TOrderedPipeline::TOrderedPipeline(int workers, int depth)
    : depth_(workers <= 1 ? 1 : std::max(depth > 0 ? depth : kItemsPerWorker * workers, workers))
{
    if (workers <= 1)
        return;
    threads_.reserve(static_cast<size_t>(workers));
    for (int i = 0; i < workers; ++i)
        threads_.emplace_back([this] { WorkerLoop(); });
}

TOrderedPipeline::~TOrderedPipeline()
{
    {
        // The queue is cleared under the lock so woken workers find only stopping_. A worker
        // already running an item finishes it and returns at its next wait.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    workReady_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

bool TOrderedPipeline::Failed() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return failedEarly_;
}

// With an idle callback the wait wakes at least every 10 ms. The callback runs with the mutex
// released, so it may call Failed or Cancel without blocking on the lock.
void TOrderedPipeline::WaitFor(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done,
                               const TIdle& idle)
{
    while (!done()) {
        if (!idle) {
            progress_.wait(lock);
            continue;
        }
        progress_.wait_for(lock, kIdleInterval);
        // Avoids one idle call when the wait ended because the condition came true.
        if (done())
            break;
        lock.unlock();
        idle();
        lock.lock();
    }
}

bool TOrderedPipeline::Submit(TWork work, const TIdle& idle)
{
    // No lock is taken here, because no worker threads exist to share the fields.
    if (threads_.empty()) {
        // The sequential run: the item is worked on and committed here and now.
        if (failedEarly_ || cancelled_)
            return false;
        try {
            TCommit commit = work();
            if (commit)
                commit();
        } catch (...) {
            failure_ = std::current_exception();
            failedEarly_ = true;
        }
        // Both counters advance, so the in-flight count stays 0 and Drain has nothing to wait for.
        ++nextNumber_;
        ++nextCommit_;
        return true;
    }

    std::unique_lock<std::mutex> lock(mutex_);
    // The in-flight count covers queued, running and finished-but-uncommitted items. With depth
    // 12, items 0 to 11 submitted and nextCommit_ 0, Submit waits here.
    WaitFor(lock, [&] { return failedEarly_ || cancelled_ || nextNumber_ - nextCommit_ < depth_; }, idle);
    if (failedEarly_ || cancelled_)
        return false;
    queue_.push_back({nextNumber_++, std::move(work)});
    lock.unlock();
    // The worker is notified after unlocking, so it does not wake straight into a held mutex.
    workReady_.notify_one();
    return true;
}

std::exception_ptr TOrderedPipeline::Drain(const TIdle& idle)
{
    if (threads_.empty())
        return failure_;
    std::unique_lock<std::mutex> lock(mutex_);
    // Dropped and skipped items also advance nextCommit_, so this wait also ends after a failure
    // or cancel.
    WaitFor(lock, [&] { return nextCommit_ == nextNumber_; }, idle);
    return failure_;
}

void TOrderedPipeline::Cancel()
{
    std::unique_lock<std::mutex> lock(mutex_);
    cancelled_ = true;
    // Queued items become dropped results so that CommitReady can step past their numbers. When
    // Cancel is called from a commit, committing_ is set, and the running commit loop sees
    // cancelled_ instead.
    for (TItem& item : queue_)
        results_[item.Number].Dropped = true;
    queue_.clear();
    CommitReady(lock);
}

void TOrderedPipeline::WorkerLoop()
{
    std::unique_lock<std::mutex> lock(mutex_);
    int64_t failedAt = kNoFailure;
    for (;;) {
        workReady_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (stopping_)
            return;
        TItem item = std::move(queue_.front());
        queue_.pop_front();
        TResult result;
        // An item after a failed one would never be committed: not worth the work.
        failedAt = kNoFailure;
        // Finds the lowest failed number still waiting for its turn. If item 5 failed behind item
        // 3, a newly taken item 7 is dropped, while item 4 still runs.
        for (const auto& [number, r] : results_)
            if (r.Failure && number < failedAt)
                failedAt = number;
        if (item.Number > failedAt) {
            result.Dropped = true;
        } else {
            lock.unlock();
            try {
                result.Commit = item.Work();
            } catch (...) {
                result.Failure = std::current_exception();
            }
            item.Work = nullptr;  // what the work captured goes now, outside the lock
            lock.lock();
            // Lets Submit refuse new items before the failure reaches its turn.
            if (result.Failure)
                failedEarly_ = true;
        }
        // Stored even when dropped, so the number is accounted for and nextCommit_ can pass it.
        results_[item.Number] = std::move(result);
        CommitReady(lock);
    }
}

void TOrderedPipeline::CommitReady(std::unique_lock<std::mutex>& lock)
{
    // The committing thread relocks before each find, so it will see a result inserted while it
    // committed.
    if (committing_)
        return;  // the committing thread will find this result too
    committing_ = true;
    for (;;) {
        auto it = results_.find(nextCommit_);
        if (it == results_.end())
            break;
        TResult result = std::move(it->second);
        results_.erase(it);
        // After a failure or cancel, results are still consumed in order but nothing is committed.
        if (!failure_ && !cancelled_ && !result.Dropped) {
            if (result.Failure) {
                failure_ = result.Failure;
            } else if (result.Commit) {
                // The commit runs unlocked, so workers keep storing results and the commit may
                // call Cancel.
                lock.unlock();
                std::exception_ptr failed;
                try {
                    result.Commit();
                } catch (...) {
                    failed = std::current_exception();
                }
                result.Commit = nullptr;
                lock.lock();
                if (failed) {
                    failure_ = failed;
                    failedEarly_ = true;
                }
            }
        }
        ++nextCommit_;
        progress_.notify_all();
    }
    committing_ = false;
    // Only results contiguous from nextCommit_ are erased. With 6 and 7 dropped and 8 still
    // running, the loop stops at 8, and 8's worker consumes it later.
    if (failure_ || cancelled_) {
        // Nothing after the failed item (or the cancel) is committed; what waits need not
        // be worked on.
        for (TItem& item : queue_)
            results_[item.Number].Dropped = true;
        queue_.clear();
        for (auto it = results_.find(nextCommit_); it != results_.end(); it = results_.find(nextCommit_)) {
            results_.erase(it);
            ++nextCommit_;
        }
        progress_.notify_all();
    }
}

}  // namespace platform
