// Two independent tasks side by side on the worker pool.
#pragma once

#include <cstddef>
#include <exception>

#include "base/worker_pool.h"

namespace quorvelid::Boolean {

// Runs first() and second() at the same time on the worker pool, the caller
// waiting (and polling the hook) meanwhile, then rethrows what they threw:
// the first's before the second's, as a serial run reports.
template <class First, class Second>
void run_both(First&& first, Second&& second) {
  std::exception_ptr errors[2];
  WorkerPool::parallel_for(2, 1, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i != end; ++i) {
      try {
        if (i == 0) {
          first();
        } else {
          second();
        }
      } catch (...) {
        errors[i] = std::current_exception();
      }
    }
  });
  for (const std::exception_ptr& e : errors) {
    if (e) std::rethrow_exception(e);
  }
}

}  // namespace quorvelid::Boolean
