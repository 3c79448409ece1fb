#include "base/worker_pool.h"

#include <sched.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include <oneapi/tbb/global_control.h>

namespace quorvelid::WorkerPool {

namespace {

// A non-negative decimal number and nothing else, else nullopt.
std::optional<std::size_t> parse_count(const char* text) {
  if (text == nullptr) return std::nullopt;
  const std::string_view s(text);
  std::size_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return value;
}

std::optional<std::size_t> cgroup_quota() {
  // cgroup v2: "max 100000" (no quota) or "<quota> <period>".
  std::ifstream in("/sys/fs/cgroup/cpu.max");  // the one file the kernel reads
  std::string quota;
  std::string period;
  if (in >> quota >> period) {
    if (quota == "max") return std::nullopt;
    const auto q = parse_count(quota.c_str());
    const auto p = parse_count(period.c_str());
    if (q && p && *p > 0) return std::max<std::size_t>(*q / *p, 1);
    return std::nullopt;
  }
  // cgroup v1
  std::ifstream q1("/sys/fs/cgroup/cpu/cpu.cfs_quota_us");
  std::ifstream p1("/sys/fs/cgroup/cpu/cpu.cfs_period_us");
  long long q = 0;
  long long p = 0;
  if (q1 >> q && p1 >> p && q > 0 && p > 0) {
    return std::max<std::size_t>(static_cast<std::size_t>(q / p), 1);
  }
  return std::nullopt;
}

}  // namespace

std::size_t size_from(const char* num_threads, const char* rs_num_cpus,
                      std::size_t cpus) noexcept {
  if (const auto n = parse_count(num_threads)) return *n == 0 ? cpus : *n;
  if (const auto n = parse_count(rs_num_cpus); n && *n > 0) return *n;
  return cpus;
}

std::optional<std::size_t> available_cpus() noexcept {
  std::optional<std::size_t> cpus;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) cpus = static_cast<std::size_t>(count);
  }
  if (!cpus) {
    const unsigned hw = std::thread::hardware_concurrency();
    if (hw > 0) cpus = hw;
  }
  try {
    if (const auto quota = cgroup_quota()) cpus = cpus ? std::min(*cpus, *quota) : *quota;
  } catch (...) {
  }
  return cpus;
}

tbb::task_arena& arena() {
  // Created once and never destroyed: worker threads outlive every caller.
  static tbb::task_arena* pool = [] {
    const std::size_t n = size_from(std::getenv("RAYON_NUM_THREADS"),
                                    std::getenv("RAYON_RS_NUM_CPUS"),
                                    available_cpus().value_or(1));
    const int threads = static_cast<int>(std::min<std::size_t>(n == 0 ? 1 : n, 1u << 15));
    // The waiting caller takes part in the arena; no slot is reserved for it, so
    // the arena runs exactly `threads` threads at a time.
    // Lift the library's default cap (the machine's CPU count) so that a larger
    // configured size is honoured.
    static tbb::global_control* cap = new tbb::global_control(
        tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(threads));
    (void)cap;
    auto* a = new tbb::task_arena(threads, 0);
    a->initialize();
    return a;
  }();
  return *pool;
}

std::size_t size() { return static_cast<std::size_t>(arena().max_concurrency()); }

}  // namespace quorvelid::WorkerPool
