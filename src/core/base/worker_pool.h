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
#pragma once

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/parallel_reduce.h>
#include <oneapi/tbb/partitioner.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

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
// thrown by the job is rethrown here. Called from a pool thread, it runs the job
// in place (the pool never waits on itself).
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
    return;
  }
  run([&] {
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, n, grain == 0 ? 1 : grain),
        [&](const tbb::blocked_range<std::size_t>& r) { body(r.begin(), r.end()); },
        tbb::simple_partitioner());
  });
}

// Sum of term(i) over [0, n): the range is cut recursively into contiguous
// halves (the first holding floor(n/2)) until a piece is at most `grain` long;
// each piece sums in order from -0.0 and halves combine as first + second. The
// cut depends only on n and grain, so the bits of the result never depend on
// the number of threads.
template <class Term>
double deterministic_sum(std::size_t n, std::size_t grain, Term&& term) {
  if (n == 0) return -0.0;
  if (serial_only()) return detail::halving_sum(0, n, grain == 0 ? 1 : grain, term);
  double result = -0.0;
  run([&] {
    result = tbb::parallel_deterministic_reduce(
        tbb::blocked_range<std::size_t>(0, n, grain == 0 ? 1 : grain), -0.0,
        [&](const tbb::blocked_range<std::size_t>& r, double) {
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
