// Two background threads for small jobs taken off a caller's path, such as
// making the next table chunks ready before appends need them (populating
// fresh pages is slower than one caller fills them, so one thread falls behind).
//
// A job may run late or never: a forked child starts with an empty queue (the
// parent's thread does not exist there). So a job only ever makes ready what
// its requester can make itself, and the requester takes the work back when it
// needs the result before the job started. Jobs start in the order queued, run
// concurrently, and never call into Python or take a table lock.
#pragma once

#include <functional>

namespace quorvelid {

// Queues job for the background threads (started on first use). False when it
// could not be queued (no memory, no thread): the job will not run. The job
// must not throw.
[[nodiscard]] bool run_in_background(std::function<void()>&& job) noexcept;

}  // namespace quorvelid
