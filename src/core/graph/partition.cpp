#include "graph/partition.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <numeric>
#include <utility>

#include "base/cancel.h"
#include "graph/brandes.h"

namespace quorvelid::GraphUtil {

namespace {

// Below this length a vector counts as zero and is not normalised.
constexpr double kZeroNorm = 1e-10;

std::vector<std::uint32_t> identity_labels(std::uint32_t n) {
  std::vector<std::uint32_t> labels(n);
  std::iota(labels.begin(), labels.end(), 0U);
  return labels;
}

// Projects x onto the space orthogonal to the constant vector and scales it to
// unit length; false (x left centred, not scaled) when it is nearly zero.
bool deflate_and_normalise(std::vector<double>& x) {
  const double n = static_cast<double>(x.size());
  double sum = -0.0;
  for (const double v : x) sum += v;
  const double mean = sum / n;
  for (double& v : x) v -= mean;
  double squares = 0.0;
  for (const double v : x) squares += v * v;
  const double norm = std::sqrt(squares);
  if (!(norm > kZeroNorm)) return false;
  for (double& v : x) v /= norm;
  return true;
}

// ---- Girvan-Newman ----

// The simple graph under edge removal. Each vertex keeps its neighbours in
// ascending order with the id of the joining pair; pair ids follow the pairs
// (lower, higher) in ascending order, which is the walk order of the
// betweenness values.
struct SimpleGraph {
  std::vector<std::vector<std::uint32_t>> neighbours;
  std::vector<std::vector<std::uint32_t>> pair_ids;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
  std::vector<bool> alive;
  std::size_t alive_count = 0;

  explicit SimpleGraph(const Adjacency& adj) {
    const std::uint32_t n = adj.vertex_count();
    neighbours.resize(n);
    pair_ids.resize(n);
    for (std::uint32_t v = 0; v < n; ++v) {
      const auto nb = adj.neighbours(v);
      neighbours[v].assign(nb.begin(), nb.end());
      std::sort(neighbours[v].begin(), neighbours[v].end());
      neighbours[v].erase(std::unique(neighbours[v].begin(), neighbours[v].end()),
                          neighbours[v].end());
      pair_ids[v].resize(neighbours[v].size());
    }
    // Ids in ascending (lower, higher) order: lower vertices first, each one's
    // higher neighbours ascending.
    for (std::uint32_t v = 0; v < n; ++v) {
      for (std::size_t p = 0; p < neighbours[v].size(); ++p) {
        const std::uint32_t w = neighbours[v][p];
        if (w < v) continue;
        const auto id = static_cast<std::uint32_t>(pairs.size());
        pairs.emplace_back(v, w);
        pair_ids[v][p] = id;
        const auto it = std::lower_bound(neighbours[w].begin(), neighbours[w].end(), v);
        pair_ids[w][static_cast<std::size_t>(it - neighbours[w].begin())] = id;
      }
    }
    alive.assign(pairs.size(), true);
    alive_count = pairs.size();
  }

  void remove(std::uint32_t id) {
    const auto [v, w] = pairs[id];
    for (const auto& [a, b] : {std::pair{v, w}, std::pair{w, v}}) {
      const auto it = std::lower_bound(neighbours[a].begin(), neighbours[a].end(), b);
      const auto pos = it - neighbours[a].begin();
      neighbours[a].erase(it);
      pair_ids[a].erase(pair_ids[a].begin() + pos);
    }
    alive[id] = false;
    --alive_count;
  }

  // Component numbers by breadth-first walks from each unlabelled vertex in
  // index order; the number of components.
  std::uint32_t components(std::vector<std::uint32_t>& labels, CancelPoll& poll) const {
    const auto n = static_cast<std::uint32_t>(neighbours.size());
    constexpr std::uint32_t kNone = UINT32_MAX;
    labels.assign(n, kNone);
    std::vector<std::uint32_t> queue;
    std::uint32_t count = 0;
    for (std::uint32_t s = 0; s < n; ++s) {
      if (labels[s] != kNone) continue;
      labels[s] = count;
      queue.assign(1, s);
      for (std::size_t head = 0; head < queue.size(); ++head) {
        for (const std::uint32_t w : neighbours[queue[head]]) {
          poll.tick();
          if (labels[w] == kNone) {
            labels[w] = count;
            queue.push_back(w);
          }
        }
      }
      ++count;
    }
    return count;
  }
};

// Edge betweenness of every remaining pair, summed over all sources (each pair
// counted from both directions), by breadth-first path counting and the
// backward accumulation of dependencies.
void edge_betweenness(const SimpleGraph& g, std::vector<double>& b, CancelPoll& poll) {
  const auto n = static_cast<std::uint32_t>(g.neighbours.size());
  std::fill(b.begin(), b.end(), 0.0);
  BrandesPass pass(n);
  for (std::uint32_t s = 0; s < n; ++s) {
    const std::size_t walked = pass.run(
        s, [&](std::uint32_t v) -> const std::vector<std::uint32_t>& { return g.neighbours[v]; },
        [&](std::uint32_t w, std::size_t p, double c) { b[g.pair_ids[w][p]] += c; },
        [](std::uint32_t, double) {});
    poll.tick(walked + 1);
  }
}

// ---- Fiedler vector ----

double dot(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
  return s;
}

// out = L v, with (L v)_i = d_i * v_i - (sum of v_j over adj[i]).
void laplacian_times(const Adjacency& adj, const std::vector<double>& v, std::vector<double>& out) {
  const auto n = static_cast<std::uint32_t>(v.size());
  for (std::uint32_t i = 0; i < n; ++i) {
    double s = static_cast<double>(adj.degree(i)) * v[i];
    for (const std::uint32_t j : adj.neighbours(i)) s -= v[j];
    out[i] = s;
  }
}

// The eigenvector of the smallest eigenvalue of a symmetric matrix of order
// m <= 3 (row-major, upper triangle read), by cyclic Jacobi rotations; unit
// length.
std::array<double, 3> smallest_eigenvector(std::array<double, 9> a, int m) {
  std::array<double, 9> v{};
  for (int i = 0; i < m; ++i) v[static_cast<std::size_t>(i * 3 + i)] = 1.0;
  const auto at = [](std::array<double, 9>& w, int r, int c) -> double& {
    return w[static_cast<std::size_t>(r * 3 + c)];
  };
  // Each sweep at least squares the off-diagonal size once it is small; 50
  // sweeps are far beyond what an order-3 matrix needs.
  for (int sweep = 0; sweep < 50; ++sweep) {
    double off = 0.0;
    for (int p = 0; p < m; ++p) {
      for (int q = p + 1; q < m; ++q) off += at(a, p, q) * at(a, p, q);
    }
    if (off == 0.0) break;
    for (int p = 0; p < m; ++p) {
      for (int q = p + 1; q < m; ++q) {
        const double apq = at(a, p, q);
        if (apq == 0.0) continue;
        const double theta = (at(a, q, q) - at(a, p, p)) / (2.0 * apq);
        const double t =
            (theta >= 0.0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0);
        const double s = t * c;
        for (int k = 0; k < m; ++k) {
          const double akp = at(a, k, p);
          const double akq = at(a, k, q);
          at(a, k, p) = c * akp - s * akq;
          at(a, k, q) = s * akp + c * akq;
        }
        for (int k = 0; k < m; ++k) {
          const double apk = at(a, p, k);
          const double aqk = at(a, q, k);
          at(a, p, k) = c * apk - s * aqk;
          at(a, q, k) = s * apk + c * aqk;
        }
        for (int k = 0; k < m; ++k) {
          const double vkp = at(v, k, p);
          const double vkq = at(v, k, q);
          at(v, k, p) = c * vkp - s * vkq;
          at(v, k, q) = s * vkp + c * vkq;
        }
      }
    }
  }
  int best = 0;
  for (int i = 1; i < m; ++i) {
    if (at(a, i, i) < at(a, best, best)) best = i;
  }
  std::array<double, 3> out{};
  for (int k = 0; k < m; ++k) out[static_cast<std::size_t>(k)] = at(v, k, best);
  return out;
}

// Locally optimal search for the smallest eigenvalue of L on the space
// orthogonal to the constant vector (block size one, no preconditioner). Each
// step minimises the Rayleigh quotient over span{x, r, p}: x the current unit
// vector, r = L x - rho x its residual, p the previous change of direction.
// That is a conjugate-gradient step on the Rayleigh quotient: about
// sqrt(||L|| / gap) steps per digit where the power iteration on c * I - L
// needs ||L|| / gap. Every vector is kept orthogonal to the constants
// (rounding re-projected), so the minimum found is lambda_2. Notation: q the
// orthonormal basis of the span, lq = L q.
class FiedlerSearch {
 public:
  FiedlerSearch(const Adjacency& adj, std::vector<double> x)
      : adj_(adj),
        x_(std::move(x)),
        lx_(x_.size()),
        r_(x_.size()),
        p_(x_.size()),
        lp_(x_.size()),
        lr_(x_.size()) {}

  // One step; false when the residual is at most `tolerance` (x is then
  // left as it is) or the span has collapsed.
  bool step(double tolerance) {
    laplacian_times(adj_, x_, lx_);
    const double rho = dot(x_, lx_);
    for (std::size_t i = 0; i < x_.size(); ++i) r_[i] = lx_[i] - rho * x_[i];
    if (std::sqrt(dot(r_, r_)) <= tolerance) return false;
    // Basis: x, then r and p made orthogonal to what precedes them; a vector
    // that is nearly dependent on them (or nearly zero) is dropped.
    if (!orthogonalise(r_, {&x_})) return false;
    laplacian_times(adj_, r_, lr_);
    std::vector<const std::vector<double>*> basis{&x_, &r_};
    std::vector<const std::vector<double>*> images{&lx_, &lr_};
    if (has_p_ && orthogonalise_with_image(p_, lp_, {&x_, &r_}, {&lx_, &lr_})) {
      basis.push_back(&p_);
      images.push_back(&lp_);
    }
    const int m = static_cast<int>(basis.size());
    std::array<double, 9> g{};
    for (int a = 0; a < m; ++a) {
      for (int b = a; b < m; ++b) {
        const double v =
            dot(*basis[static_cast<std::size_t>(a)], *images[static_cast<std::size_t>(b)]);
        g[static_cast<std::size_t>(a * 3 + b)] = v;
        g[static_cast<std::size_t>(b * 3 + a)] = v;
      }
    }
    const std::array<double, 3> c = smallest_eigenvector(g, m);
    // p = the new vector's part outside x; x = c0 x + p.
    for (std::size_t i = 0; i < x_.size(); ++i) {
      double pi = c[1] * r_[i];
      double lpi = c[1] * lr_[i];
      if (m == 3) {
        pi += c[2] * p_[i];
        lpi += c[2] * lp_[i];
      }
      p_[i] = pi;
      lp_[i] = lpi;
      x_[i] = c[0] * x_[i] + pi;
    }
    has_p_ = true;
    return deflate_and_normalise(x_);
  }

  std::vector<double> take() { return std::move(x_); }

 private:
  // v minus its parts along the unit vectors `along`, centred and scaled to
  // unit length; false when less than kDependent of it remains.
  static bool orthogonalise(std::vector<double>& v,
                            std::initializer_list<const std::vector<double>*> along) {
    const double before = std::sqrt(dot(v, v));
    for (const auto* u : along) {
      const double a = dot(v, *u);
      for (std::size_t i = 0; i < v.size(); ++i) v[i] -= a * (*u)[i];
    }
    const double after = std::sqrt(dot(v, v));
    if (!(after > kDependent * before) || !(after > 0.0)) return false;
    return deflate_and_normalise(v);
  }

  // As orthogonalise, applying the same combination to lv = L v.
  static bool orthogonalise_with_image(std::vector<double>& v, std::vector<double>& lv,
                                       std::initializer_list<const std::vector<double>*> along,
                                       std::initializer_list<const std::vector<double>*> images) {
    const double before = std::sqrt(dot(v, v));
    auto image = images.begin();
    for (const auto* u : along) {
      const double a = dot(v, *u);
      for (std::size_t i = 0; i < v.size(); ++i) {
        v[i] -= a * (*u)[i];
        lv[i] -= a * (**image)[i];
      }
      ++image;
    }
    const double after = std::sqrt(dot(v, v));
    if (!(after > kDependent * before) || !(after > 0.0)) return false;
    for (std::size_t i = 0; i < v.size(); ++i) {
      v[i] /= after;
      lv[i] /= after;
    }
    return true;
  }

  // Below this share of its length left after orthogonalisation a direction
  // carries mostly rounding and would spoil the small eigenproblem.
  static constexpr double kDependent = 1e-8;

  const Adjacency& adj_;
  std::vector<double> x_, lx_, r_, p_, lp_, lr_;
  bool has_p_ = false;
};

}  // namespace

PartitionMethod partition_method(std::string_view lowered) noexcept {
  if (lowered == "spectral" || lowered == "fiedler") return PartitionMethod::Spectral;
  if (lowered == "girvan-newman" || lowered == "betweenness") return PartitionMethod::GirvanNewman;
  return PartitionMethod::LabelPropagation;
}

std::vector<std::uint32_t> renumber_by_first_appearance(std::span<const std::uint32_t> values) {
  constexpr std::uint32_t kNone = UINT32_MAX;
  std::uint32_t top = 0;
  for (const std::uint32_t v : values) top = std::max(top, v);
  std::vector<std::uint32_t> number(values.empty() ? 0 : static_cast<std::size_t>(top) + 1, kNone);
  std::vector<std::uint32_t> out(values.size());
  std::uint32_t next = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::uint32_t& num = number[values[i]];
    if (num == kNone) num = next++;
    out[i] = num;
  }
  return out;
}

std::vector<double> fiedler_vector(const Adjacency& adj) {
  const std::uint32_t n = adj.vertex_count();
  std::vector<double> x(n, 0.0);
  if (adj.entry_count() == 0) return x;
  std::size_t max_degree = 0;
  for (std::uint32_t i = 0; i < n; ++i) max_degree = std::max(max_degree, adj.degree(i));
  const double nd = static_cast<double>(n);
  for (std::uint32_t i = 0; i < n; ++i) x[i] = (static_cast<double>(i) - 0.5 * nd) / nd;
  if (!deflate_and_normalise(x)) return x;
  const std::vector<double> start = x;
  // Gershgorin: every eigenvalue of L lies in [0, 2 * max degree].
  const double tolerance = kFiedlerTolerance * 2.0 * static_cast<double>(max_degree);
  FiedlerSearch search(adj, std::move(x));
  CancelPoll poll(1U << 16);
  for (int step = 0; step < kFiedlerMaxIterations; ++step) {
    poll.tick(2 * (n + adj.entry_count()));
    if (!search.step(tolerance)) break;
  }
  x = search.take();
  // The sign the power iteration from the same start keeps: c * I - L is
  // positive definite, so it never turns the start's share of the Fiedler
  // vector negative.
  if (dot(x, start) < 0.0) {
    for (double& v : x) v = -v;
  }
  return x;
}

std::vector<std::uint32_t> spectral_split(const Adjacency& adj, std::uint64_t k) {
  const std::uint32_t n = adj.vertex_count();
  if (n <= k) return identity_labels(n);
  const std::vector<double> x = fiedler_vector(adj);
  std::vector<std::uint32_t> labels(n);
  if (k < 3) {
    for (std::uint32_t i = 0; i < n; ++i) labels[i] = x[i] < 0.0 ? 0 : 1;
    return labels;
  }
  // The Fiedler vector is finite (sums of finite values scaled by a norm above
  // kZeroNorm), so the comparison is a strict weak order.
  std::vector<std::uint32_t> order = identity_labels(n);
  // Ties keep vertex order (a stable sort of the identity order, written as a
  // total order: the library's stable sort trips the sanitizer lane's
  // allocation checks through its temporary buffer).
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return x[a] < x[b] || (x[a] == x[b] && a < b);
  });
  const std::uint64_t run = std::max<std::uint64_t>(n / k, 1);
  for (std::uint32_t p = 0; p < n; ++p) {
    labels[order[p]] = static_cast<std::uint32_t>(std::min<std::uint64_t>(p / run, k - 1));
  }
  return labels;
}

std::vector<std::uint32_t> girvan_newman(const Adjacency& adj, std::uint64_t k) {
  SimpleGraph g(adj);
  CancelPoll poll;
  std::vector<std::uint32_t> labels;
  if (k >= 2) {
    std::vector<double> b(g.pairs.size());
    while (g.alive_count > 0) {
      edge_betweenness(g, b, poll);
      // The largest value; of equal values the pair met last.
      std::uint32_t best = UINT32_MAX;
      for (std::uint32_t id = 0; id < g.pairs.size(); ++id) {
        if (!g.alive[id]) continue;
        if (best == UINT32_MAX || b[id] >= b[best]) best = id;
      }
      g.remove(best);
      if (g.components(labels, poll) >= k) break;
    }
  }
  g.components(labels, poll);
  return labels;
}

std::vector<std::uint32_t> partition_label_propagation(const Adjacency& adj) {
  const std::uint32_t n = adj.vertex_count();
  std::vector<std::uint32_t> label = identity_labels(n);
  // Labels are vertex indices: counts in a dense array, the labels met listed
  // in the order of their first entry.
  std::vector<std::uint32_t> count(n, 0);
  std::vector<std::uint32_t> met;
  CancelPoll poll;
  for (int sweep = 0; sweep < kLabelPropagationSweeps; ++sweep) {
    bool changed = false;
    for (std::uint32_t i = 0; i < n; ++i) {
      const auto nb = adj.neighbours(i);
      if (nb.empty()) continue;
      poll.tick(nb.size());
      met.clear();
      for (const std::uint32_t j : nb) {
        if (count[label[j]]++ == 0) met.push_back(label[j]);
      }
      std::uint32_t best = met.front();
      for (const std::uint32_t l : met) {
        if (count[l] >= count[best]) best = l;
      }
      for (const std::uint32_t l : met) count[l] = 0;
      if (best != label[i]) {
        label[i] = best;
        changed = true;
      }
    }
    if (!changed) break;
  }
  return renumber_by_first_appearance(label);
}

std::vector<std::uint32_t> partition(const Adjacency& adj, PartitionMethod method,
                                     std::optional<std::uint64_t> k) {
  if (adj.vertex_count() == 0) return {};
  const std::uint64_t parts = k.value_or(kDefaultPartCount);
  switch (method) {
    case PartitionMethod::Spectral:
      return spectral_split(adj, parts);
    case PartitionMethod::GirvanNewman:
      return girvan_newman(adj, parts);
    case PartitionMethod::LabelPropagation:
      break;
  }
  return partition_label_propagation(adj);
}

}  // namespace quorvelid::GraphUtil
