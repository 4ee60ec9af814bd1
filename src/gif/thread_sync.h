#pragma once
// Hands work from painter threads to the thread that owns the pictures: a painter thread
// posts a call and blocks until the owning thread runs it. The owning thread runs pending
// calls whenever it waits for a painter, and its event loop should call CheckSynchronize
// regularly while threaded animations play.
#include <functional>

namespace gif {

// From a painter thread: runs call on the owning thread and returns when it has run.
// An exception the call raised is raised again here.
void SynchronizeCall(const std::function<void()>& call);

// On the owning thread: runs every pending call (CheckSynchronize) or the oldest one
// (RunOneSynchronizedCall); true when one ran.
bool CheckSynchronize();
bool RunOneSynchronizedCall();

}  // namespace gif
