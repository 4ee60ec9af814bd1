#pragma once
// Work that is independent per item runs on a pool of threads, while what each item
// leaves behind is committed in the order the items were handed in, one commit at a
// time. The output of a run is therefore the same for any number of threads.
//
//   TOrderedPipeline pipeline(TOrderedPipeline::WorkerCount(), 0);
//   for (each frame)
//       if (!pipeline.Submit([frame] { Bytes b = Encode(frame); return [b] { Write(b); }; }, pump))
//           break;  // an earlier item failed
//   std::exception_ptr failure = pipeline.Drain(pump);
//
// A failure (an exception from a piece of work or from a commit) ends the run at that
// item: the items before it are committed, those after it are not, and Drain returns it,
// whatever failed later or earlier in time on another thread.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

class TOrderedPipeline {
public:
    // Commits one item's result; runs in item order.
    using TCommit = std::function<void()>;
    // One item's work; runs on a worker and returns the commit of its result (may be empty).
    using TWork = std::function<TCommit()>;
    // Called every few milliseconds while the caller waits, to keep a window responsive.
    using TIdle = std::function<void()>;

    // workers of 1 or less run every item at once inside Submit, on the caller's thread,
    // committing it there too: the plain sequential run. depth is how many items may be
    // handed in and not yet committed (0: a few per worker).
    TOrderedPipeline(int workers, int depth);
    // Items not yet started are dropped; the workers finish the one they hold.
    ~TOrderedPipeline();
    TOrderedPipeline(const TOrderedPipeline&) = delete;
    TOrderedPipeline& operator=(const TOrderedPipeline&) = delete;

    // Hands in the next item, first waiting (and calling idle) while depth items are in
    // flight. False, with the item not taken, once an item has failed or Cancel was called.
    bool Submit(TWork work, const TIdle& idle = nullptr);
    // Waits (calling idle) until every item handed in is committed or dropped; returns the
    // failure of the earliest failed item, or none.
    std::exception_ptr Drain(const TIdle& idle = nullptr);
    // Ends the run where it stands: no item is committed after this call, items not yet
    // started are dropped, later ones refused. May be called from a commit.
    void Cancel();
    // An item has failed (in order, or on its own thread and waiting for its turn).
    bool Failed() const;

    int Workers() const { return static_cast<int>(threads_.size()); }
    int Depth() const { return depth_; }

    // The number of workers a run uses: QZ_WORKERS when it holds a number from 1 up, else
    // one per core.
    static int WorkerCount();

private:
    struct TResult {
        TCommit Commit;
        std::exception_ptr Failure;
        bool Dropped = false;
    };
    struct TItem {
        int64_t Number = 0;
        TWork Work;
    };

    void WorkerLoop();
    // Commits the results that are next in order; only one thread commits at a time.
    // Called with the lock held; releases it around each commit.
    void CommitReady(std::unique_lock<std::mutex>& lock);
    void WaitFor(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done, const TIdle& idle);

    const int depth_;
    mutable std::mutex mutex_;
    std::condition_variable workReady_;
    std::condition_variable progress_;
    std::deque<TItem> queue_;
    std::map<int64_t, TResult> results_;
    int64_t nextNumber_ = 0;    // number of the next item handed in
    int64_t nextCommit_ = 0;    // number of the next item to commit
    bool committing_ = false;
    bool cancelled_ = false;
    bool stopping_ = false;
    bool failedEarly_ = false;  // some item failed, maybe not yet in order
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
};

}  // namespace platform
