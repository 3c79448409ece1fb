// The one global pool of worker threads behind the kernel's data-parallel loops.
//
// Size: RAYON_NUM_THREADS when it holds a positive number (0 meaning the number
// of CPUs), else RAYON_RS_NUM_CPUS when it holds a positive number, else the
// CPUs available to the process (affinity mask and cgroup quota), 1 when that
// cannot be determined. The pool is created on first use and never stopped.
//
// A loop runs on the pool's own threads while the caller waits: the caller may
// hold a lock the workers must never need (the interpreter lock), and it takes
// no part in the work, so the pool's size is the number of threads working.
//
// Results never depend on the pool's size or on scheduling: ranges are cut into
// contiguous halves down to a fixed grain, whatever the number of threads.
//
// Cancellation: the caller's operation token (base/cancel.h) goes with the
// work, so the workers read the caller's token; the waiting caller polls
// every 10 ms (the hook only where it may, see hook_gate.h), and once the
// token is raised a loop throws Cancelled after its pieces have stopped. A
// caller outside any operation gets a token for the loop.
#pragma once

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/parallel_reduce.h>
#include <oneapi/tbb/partitioner.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

#include "base/cancel.h"

namespace quorvelid::WorkerPool {

// The size rules on given inputs (nullptr: the variable is not set). A number
// is decimal digits with an optional leading '+', nothing else.
[[nodiscard]] std::size_t size_from(const char* num_threads, const char* rs_num_cpus,
                                    std::size_t available_cpus) noexcept;
// CPUs this process may use: the affinity mask, capped by the cgroup CPU quota
// (quota / period, at least 1) of the process's cgroup and its ancestors;
// nullopt when neither can be read.
[[nodiscard]] std::optional<std::size_t> available_cpus() noexcept;

// The number of worker threads of the global pool (created on first use).
[[nodiscard]] std::size_t size();

// True in a process forked after the pool started: the pool's threads did not
// survive the fork, so loops run on the calling thread, in the same order of
// pieces and with the same bits.
[[nodiscard]] bool serial_only() noexcept;

// True on a thread of the pool (at work on some caller's loop).
[[nodiscard]] bool on_worker() noexcept;

namespace detail {
// The contiguous-halves sum of deterministic_sum on one thread. The recursion
// depth is log2(n / grain), at most 64.
template <class Term>
double halving_sum(std::size_t begin, std::size_t end, std::size_t grain, Term& term) {
  if (end - begin <= grain) {
    double s = -0.0;
    for (std::size_t i = begin; i != end; ++i) s += term(i);
    return s;
  }
  const std::size_t mid = begin + (end - begin) / 2;
  const double first = halving_sum(begin, mid, grain, term);
  return first + halving_sum(mid, end, grain, term);
}
}  // namespace detail

// Runs job(context) on a worker of the pool and waits for it; an exception
// thrown by the job is rethrown here, else Cancelled when the caller's token
// was raised meanwhile. The job runs under the caller's token. Called from a
// pool thread, it runs the job in place (the pool never waits on itself).
void run(void (*job)(void*), void* context);

template <class F>
void run(F&& f) {
  run([](void* c) { (*static_cast<F*>(c))(); }, static_cast<void*>(&f));
}

// Runs body(begin, end) over contiguous pieces of [0, n) on the pool; the caller
// waits. Pieces are at most `grain` long.
template <class Body>
void parallel_for(std::size_t n, std::size_t grain, Body&& body) {
  if (n == 0) return;
  if (serial_only()) {
    const std::size_t step = grain == 0 ? 1 : grain;
    for (std::size_t b = 0; b < n; b += step) body(b, std::min(n, b + step));
    if (cancel_requested()) throw Cancelled{};
    return;
  }
  run([&] {
    // Each piece may run on any worker: each takes up the token the job runs under.
    CancelToken* const token = current_cancel_token();
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, n, grain == 0 ? 1 : grain),
        [&](const tbb::blocked_range<std::size_t>& r) {
          const UseCancelToken use(token);
          body(r.begin(), r.end());
        },
        tbb::simple_partitioner());
  });
}

// The one piece loop of the kernel: body(begin, end) for each piece of [0, n),
// piece k being [k * grain, min(n, (k + 1) * grain)). The pieces depend on n
// and grain alone, so whatever a body computes per piece never depends on the
// pool's size. One piece, or any number in a child after fork, runs on this
// thread, polling between pieces; more go to the pool while this thread waits
// and polls. Once the operation is asked to stop, pieces not yet begun are
// skipped (a body may also read cancel_requested() and return early) and the
// loop throws Cancelled: a stopped loop never returns partial work. The
// polls consult the hook only on the calling thread and with no table lock
// held (base/cancel.h); elsewhere they read the token alone.
template <class Body>
void parallel_pieces(std::size_t n, std::size_t grain, Body&& body) {
  const std::size_t step = grain == 0 ? 1 : grain;
  check_cancel();
  if (n <= step || serial_only()) {
    for (std::size_t b = 0; b < n; b += step) {
      body(b, std::min(n, b + step));
      check_cancel();
    }
    return;
  }
  const std::size_t pieces = (n - 1) / step + 1;
  parallel_for(pieces, 1, [&](std::size_t first, std::size_t last) {
    for (std::size_t k = first; k != last; ++k) {
      if (cancel_requested()) return;
      body(k * step, std::min(n, (k + 1) * step));
    }
  });
  check_cancel();
}

// Sum of term(i) over [0, n): the range is cut recursively into contiguous
// halves (the first holding floor(n/2)) until a piece is at most `grain` long;
// each piece sums in order from -0.0 and halves combine as first + second. The
// cut depends only on n and grain, so the bits of the result never depend on
// the number of threads.
template <class Term>
double deterministic_sum(std::size_t n, std::size_t grain, Term&& term) {
  if (n == 0) return -0.0;
  if (serial_only()) {
    const double sum = detail::halving_sum(0, n, grain == 0 ? 1 : grain, term);
    if (cancel_requested()) throw Cancelled{};
    return sum;
  }
  double result = -0.0;
  run([&] {
    CancelToken* const token = current_cancel_token();
    result = tbb::parallel_deterministic_reduce(
        tbb::blocked_range<std::size_t>(0, n, grain == 0 ? 1 : grain), -0.0,
        [&](const tbb::blocked_range<std::size_t>& r, double) {
          const UseCancelToken use(token);
          // Each piece starts from -0.0 whatever the running value handed in
          // (every body of this reduction sees exactly one piece).
          double s = -0.0;
          for (std::size_t i = r.begin(); i != r.end(); ++i) s += term(i);
          return s;
        },
        [](double first, double second) { return first + second; }, tbb::simple_partitioner());
  });
  return result;
}

}  // namespace quorvelid::WorkerPool
