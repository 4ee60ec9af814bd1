/*
 * Uses one process-wide queue under a mutex. SynchronizeCall queues an entry on its own stack and
 * waits on the condition variable until that entry is marked done. RunOneSynchronizedCall pops the
 * oldest entry, runs it with the lock released, and records any exception before waking the
 * waiters.
 */
#include "gif/thread_sync.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

namespace gif {

namespace {

struct TPendingCall {
    // Points at the caller's function object, which stays alive because the calling thread waits
    // in SynchronizeCall until done is set.
    const std::function<void()>* call = nullptr;
    std::exception_ptr error;
    bool done = false;
};

struct TSyncQueue {
    std::mutex lock;
    std::condition_variable ran;
    std::deque<TPendingCall*> pending;
};

TSyncQueue& Queue()
{
    static TSyncQueue queue;
    return queue;
}

}  // namespace

void SynchronizeCall(const std::function<void()>& call)
{
    TSyncQueue& q = Queue();
    TPendingCall entry;
    entry.call = &call;
    std::unique_lock<std::mutex> guard(q.lock);
    q.pending.push_back(&entry);
    // notify_all wakes every waiting thread, so each one checks only its own entry's done flag.
    q.ran.wait(guard, [&] { return entry.done; });
    if (entry.error)
        std::rethrow_exception(entry.error);
}

bool RunOneSynchronizedCall()
{
    TSyncQueue& q = Queue();
    TPendingCall* entry = nullptr;
    {
        std::lock_guard<std::mutex> guard(q.lock);
        if (q.pending.empty())
            return false;
        entry = q.pending.front();
        q.pending.pop_front();
    }
    std::exception_ptr error;
    try {
        (*entry->call)();
    } catch (...) {
        // The exception is kept and handed back instead of escaping here, so it is rethrown on the
        // thread that posted the call.
        error = std::current_exception();
    }
    {
        std::lock_guard<std::mutex> guard(q.lock);
        entry->error = error;
        entry->done = true;
    }
    q.ran.notify_all();
    return true;
}

bool CheckSynchronize()
{
    // Only the calls waiting now: a painter that posts again at once must not keep the
    // owning thread here.
    size_t count = 0;
    {
        std::lock_guard<std::mutex> guard(Queue().lock);
        count = Queue().pending.size();
    }
    bool any = false;
    for (size_t i = 0; i < count && RunOneSynchronizedCall(); ++i)
        any = true;
    return any;
}

}  // namespace gif
