#include "base/worker_pool.h"

#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_scheduler_observer.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/cancel.h"

namespace quorvelid::WorkerPool {

namespace {

// Decimal digits with an optional leading '+', else nullopt.
std::optional<std::size_t> parse_count(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.front() < '0' || s.front() > '9') return std::nullopt;
  std::size_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

std::optional<std::size_t> parse_count(const char* text) {
  if (text == nullptr) return std::nullopt;
  return parse_count(std::string_view(text));
}

// CPUs allowed by one cgroup directory's quota, nullopt for none or unreadable.
std::optional<std::size_t> quota_in(const std::string& dir, bool v2) {
  long long quota = 0;
  long long period = 0;
  if (v2) {
    // "max 100000" (no quota) or "<quota> <period>".
    std::ifstream in(dir + "/cpu.max");
    std::string q;
    if (!(in >> q >> period) || q == "max") return std::nullopt;
    const auto parsed = parse_count(q);
    if (!parsed) return std::nullopt;
    quota = static_cast<long long>(*parsed);
  } else {
    // -1 means no quota.
    std::ifstream q1(dir + "/cpu.cfs_quota_us");
    std::ifstream p1(dir + "/cpu.cfs_period_us");
    if (!(q1 >> quota) || !(p1 >> period)) return std::nullopt;
  }
  if (quota <= 0 || period <= 0) return std::nullopt;
  return std::max<std::size_t>(static_cast<std::size_t>(quota / period), 1);
}

// The smallest quota on the way from the process's cgroup up to the root: a
// quota set on an ancestor limits every group below it.
std::optional<std::size_t> cgroup_quota() {
  std::optional<std::size_t> best;
  auto take = [&](std::optional<std::size_t> q) {
    if (q) best = best ? std::min(*best, *q) : *q;
  };
  auto walk = [&](const std::string& mount, std::string path, bool v2) {
    while (true) {
      take(quota_in(mount + path, v2));
      if (path.empty() || path == "/") break;
      const std::size_t slash = path.find_last_of('/');
      path.resize(slash == std::string::npos ? 0 : slash);
    }
  };
  // Lines "<id>:<controllers>:<path>"; "0::<path>" is the unified hierarchy.
  std::ifstream self("/proc/self/cgroup");
  std::string line;
  bool seen = false;
  while (std::getline(self, line)) {
    const std::size_t a = line.find(':');
    const std::size_t b = a == std::string::npos ? a : line.find(':', a + 1);
    if (b == std::string::npos) continue;
    const std::string controllers = line.substr(a + 1, b - a - 1);
    const std::string path = line.substr(b + 1);
    if (line.compare(0, a, "0") == 0 && controllers.empty()) {
      walk("/sys/fs/cgroup", path, true);
      seen = true;
    } else {
      // v1: the cpu controller, mounted alone or together with cpuacct.
      std::string_view rest(controllers);
      bool has_cpu = false;
      while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        if (rest.substr(0, comma) == "cpu") has_cpu = true;
        rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
      }
      if (has_cpu) {
        walk("/sys/fs/cgroup/cpu", path, false);
        walk("/sys/fs/cgroup/cpu,cpuacct", path, false);
        seen = true;
      }
    }
  }
  if (!seen) {
    take(quota_in("/sys/fs/cgroup", true));
    take(quota_in("/sys/fs/cgroup/cpu", false));
  }
  return best;
}

std::size_t configured_size() {
  const std::size_t n = size_from(std::getenv("RAYON_NUM_THREADS"),
                                  std::getenv("RAYON_RS_NUM_CPUS"), available_cpus().value_or(1));
  // The library cannot run more threads than this; a larger setting is capped.
  constexpr std::size_t kMaxThreads = std::size_t{1} << 12;
  return std::clamp<std::size_t>(n, 1, kMaxThreads);
}

// Set in the child of a fork that happened after the pool started.
std::atomic<bool> g_forked_after_start{false};

// True on a thread while it works in the pool's arena.
thread_local bool t_in_pool = false;

// Marks the threads that join the pool's arena. The library's own thread index
// cannot tell them apart: a caller that has once handed work to the pool also
// gets an index, though it never runs any.
class PoolMembership final : public tbb::task_scheduler_observer {
 public:
  explicit PoolMembership(tbb::task_arena& arena) : tbb::task_scheduler_observer(arena) {
    observe(true);
  }
  void on_scheduler_entry(bool) override { t_in_pool = true; }
  void on_scheduler_exit(bool) override { t_in_pool = false; }
};

struct Pool {
  std::size_t threads;
  tbb::global_control* cap;
  tbb::task_arena* arena;
  PoolMembership* membership;
};

// One hand-over of a job to the pool. Shared with the queued task, which may
// outlive the waiting caller when the caller ran the job itself.
struct Handover {
  void (*job)(void*);
  void* context;
  CancelToken* token;
  std::atomic<bool> claimed{false};
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::exception_ptr error;

  void run_claimed() {
    try {
      const UseCancelToken use(token);
      job(context);
    } catch (...) {
      error = std::current_exception();
    }
    // Notify while holding the lock: the waiter may return as soon as it sees done.
    std::lock_guard lock(m);
    done = true;
    cv.notify_one();
  }
};

void enqueue_and_wait(Pool& p, void (*job)(void*), void* context) {
  // A caller outside any operation gets a token for this hand-over.
  std::optional<CancelScope> own;
  if (current_cancel_token() == nullptr) own.emplace();
  auto h = std::make_shared<Handover>();
  h->job = job;
  h->context = context;
  h->token = current_cancel_token();
  // The job goes to the workers; this thread only waits, so it never runs
  // kernel work while holding whatever its caller holds.
  p.arena->enqueue([h] {
    if (!h->claimed.exchange(true)) h->run_claimed();
  });
  // While it waits the caller polls every 10 ms (outside the hand-over lock:
  // the hook may run Python code). A stop raises the token the workers read;
  // the caller still waits for them, since the job refers to its stack, and
  // then throws Cancelled.
  bool cancelled = false;
  std::unique_lock lock(h->m);
  while (!h->cv.wait_for(lock, std::chrono::milliseconds(10), [&] { return h->done; })) {
    if (!cancelled) {
      lock.unlock();
      cancelled = poll_cancel();
      lock.lock();
    }
    // Another library in the process may have capped the scheduler to no worker
    // threads at all: then nobody would ever take the job, so run it here.
    if (tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism) <= 1 &&
        !h->claimed.exchange(true)) {
      lock.unlock();
      h->run_claimed();
      lock.lock();
    }
  }
  if (h->error) std::rethrow_exception(h->error);
  // Pieces that saw the token raised (by this wait or by the job itself)
  // returned early: the job's result is incomplete.
  if (cancelled || h->token->requested()) throw Cancelled{};
}

// The library starts workers only as work appears. Holding n pieces of work
// open until n workers have each taken one starts the whole pool at once, so
// its thread count is the configured size from the first loop on. A worker
// that never comes (the library refused it) only delays this by the deadline.
void start_all_workers(Pool& p) {
  std::atomic<std::size_t> arrived{0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  const std::size_t n = p.threads;
  auto rendezvous = [&] {
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, n, 1),
        [&](const tbb::blocked_range<std::size_t>&) {
          arrived.fetch_add(1);
          while (arrived.load() < n && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
          }
        },
        tbb::simple_partitioner());
  };
  enqueue_and_wait(
      p, [](void* c) { (*static_cast<decltype(rendezvous)*>(c))(); }, &rendezvous);
}

Pool& pool() {
  // Created once and never destroyed: worker threads outlive every caller.
  static Pool* p = [] {
    const std::size_t n = configured_size();
    // The library counts the thread that starts work among its threads, so
    // the cap is one more than the workers wanted; this also lifts its
    // default cap (the machine's CPU count) when a larger size is configured.
    auto* cap = new tbb::global_control(tbb::global_control::max_allowed_parallelism, n + 1);
    // No slot is reserved for the caller: every slot belongs to a worker.
    auto* arena = new tbb::task_arena(static_cast<int>(n), 0);
    arena->initialize();
    auto* created = new Pool{n, cap, arena, new PoolMembership(*arena)};
    pthread_atfork(nullptr, nullptr, [] { g_forked_after_start.store(true); });
    start_all_workers(*created);
    return created;
  }();
  return *p;
}

}  // namespace

std::size_t size_from(const char* num_threads, const char* rs_num_cpus, std::size_t cpus) noexcept {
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
    // An unreadable quota leaves the affinity count.
  }
  return cpus;
}

std::size_t size() { return pool().threads; }

bool serial_only() noexcept { return g_forked_after_start.load(std::memory_order_relaxed); }

bool on_worker() noexcept { return t_in_pool; }

void run(void (*job)(void*), void* context) {
  if (t_in_pool) {
    job(context);
    return;
  }
  enqueue_and_wait(pool(), job, context);
}

}  // namespace quorvelid::WorkerPool
