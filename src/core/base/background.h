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

#include <exception>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

namespace quorvelid {

// Queues job for the background threads (started on first use). False when it
// could not be queued (no memory, no thread): the job will not run. The job
// must not throw.
[[nodiscard]] bool run_in_background(std::function<void()>&& job) noexcept;

// Destroys `values` on a background thread: they move into a job, and the job
// ending frees them. For an operation that stops: freeing millions of small
// blocks (some tens of milliseconds a million) would hold up the stop. When
// the job cannot be queued they are destroyed here, as they would have been.
template <class... T>
void destroy_in_background(T&&... values) noexcept {
  try {
    auto held = std::make_shared<std::tuple<std::decay_t<T>...>>(std::move(values)...);
    (void)run_in_background([held = std::move(held)]() noexcept {});
  } catch (...) {
    // No memory for the hand-over: the values are destroyed where they are.
  }
}

// Hands the values it names to destroy_in_background when the scope is left
// by an exception (a stop, a failure); leaves them alone otherwise. Declared
// after them, so it acts before they would be destroyed.
template <class... T>
class ReleaseOnUnwind {
 public:
  explicit ReleaseOnUnwind(T&... values) noexcept
      : values_(values...), uncaught_(std::uncaught_exceptions()) {}
  ~ReleaseOnUnwind() {
    if (std::uncaught_exceptions() <= uncaught_) return;
    std::apply([](T&... v) { destroy_in_background(std::move(v)...); }, values_);
  }
  ReleaseOnUnwind(const ReleaseOnUnwind&) = delete;
  ReleaseOnUnwind& operator=(const ReleaseOnUnwind&) = delete;

 private:
  std::tuple<T&...> values_;
  int uncaught_;
};

}  // namespace quorvelid
