#include "graph/fiedler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <numeric>
#include <utility>

#include "base/cancel.h"
#include "base/tolerances.h"
#include "graph/bfs_metrics.h"

namespace quorvelid::GraphUtil {

namespace {

using Vec = std::vector<double>;
constexpr std::uint32_t kNone = UINT32_MAX;

// Below this share of its length left after orthogonalisation a direction
// carries mostly rounding and would spoil the small eigenproblem.
constexpr double kDependent = 1e-8;
// Coarsening stops at this many vertices (a search there costs nothing), or
// when a level keeps more than kStallShare of its vertices.
constexpr std::uint32_t kCoarsestSize = 256;
constexpr double kStallShare = 0.85;
// Vectors of the multilevel block: lambda_2 of square grids is double, of
// cubes triple; the block holds such a cluster so that the start's projection
// onto it can be taken.
constexpr int kFiedlerBlock = 3;
constexpr int kMaxBasis = 3 * kFiedlerBlock;
// Steps on the coarsest level (small), on each intermediate level (a few
// preconditioned steps take out what the merged sets could not express; more
// there did not shorten the search on the graph), and on the graph (square
// grids, paths and random graphs settle in 2 to 30).
constexpr int kCoarsestSteps = 4000;
constexpr int kLevelSteps = 3;
constexpr int kFinestSteps = 80;
// Ritz values within this many residual stops of the smallest (counting their
// own residuals) are not told apart: they form lambda_2's cluster.
constexpr double kClusterFactor = 10.0;
// The preconditioner's smoother: Jacobi damped to 2/3 (damps the upper half of
// the spectrum of D^-1 L, which the merged sets cannot express), and sweeps on
// the coarsest level.
constexpr double kJacobiDamping = 2.0 / 3.0;
constexpr int kCoarseSweeps = 20;
// A set's constant is a poor fit to a smooth vector (the coarse level sees
// about twice the energy along the direction it merged), so the coarse
// correction comes out short; lengthening it by half took square grids from
// about 20 steps to 11 (twice overshoots).
constexpr double kCoarseBoost = 1.5;

// One level: a weighted graph (parallel edges summed, no self-pairs) and per
// vertex the number of graph vertices merged into it.
struct Level {
  std::vector<std::size_t> offsets{0};
  std::vector<std::uint32_t> cols;
  Vec weights;
  Vec degree;
  Vec mass;
  // Per vertex its vertex on the next coarser level.
  std::vector<std::uint32_t> coarse;

  [[nodiscard]] std::uint32_t size() const { return static_cast<std::uint32_t>(mass.size()); }
  [[nodiscard]] std::size_t work() const { return mass.size() + cols.size(); }

  // out = L v, (L v)_i = d_i v_i - sum of w_ij v_j.
  void times(const Vec& v, Vec& out) const {
    const std::uint32_t n = size();
    for (std::uint32_t i = 0; i < n; ++i) {
      double s = degree[i] * v[i];
      for (std::size_t e = offsets[i]; e < offsets[i + 1]; ++e) s -= weights[e] * v[cols[e]];
      out[i] = s;
    }
  }

  // Gershgorin on M^-1 L: every eigenvalue of L y = lambda M y is at most this.
  [[nodiscard]] double norm_bound() const {
    double b = 0.0;
    for (std::uint32_t i = 0; i < size(); ++i) b = std::max(b, 2.0 * degree[i] / mass[i]);
    return b;
  }
};

// The level of `fine` with vertex v merged into map[v] (nc vertices); vertices
// of a merged set walked in ascending order, neighbours listed as first met.
Level contract(const Level& fine, const std::vector<std::uint32_t>& map, std::uint32_t nc,
               CancelPoll& poll) {
  const std::uint32_t n = fine.size();
  std::vector<std::uint32_t> start(static_cast<std::size_t>(nc) + 1, 0);
  for (std::uint32_t v = 0; v < n; ++v) ++start[map[v] + 1];
  std::partial_sum(start.begin(), start.end(), start.begin());
  std::vector<std::uint32_t> members(n);
  {
    std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
    for (std::uint32_t v = 0; v < n; ++v) members[next[map[v]]++] = v;
  }
  Level c;
  c.mass.assign(nc, 0.0);
  c.degree.assign(nc, 0.0);
  c.offsets.reserve(static_cast<std::size_t>(nc) + 1);
  std::vector<std::size_t> slot(nc, SIZE_MAX);
  for (std::uint32_t a = 0; a < nc; ++a) {
    const std::size_t row = c.cols.size();
    for (std::uint32_t k = start[a]; k < start[a + 1]; ++k) {
      const std::uint32_t v = members[k];
      c.mass[a] += fine.mass[v];
      for (std::size_t e = fine.offsets[v]; e < fine.offsets[v + 1]; ++e) {
        const std::uint32_t b = map[fine.cols[e]];
        if (b == a) continue;
        if (slot[b] == SIZE_MAX) {
          slot[b] = c.cols.size();
          c.cols.push_back(b);
          c.weights.push_back(fine.weights[e]);
        } else {
          c.weights[slot[b]] += fine.weights[e];
        }
      }
    }
    for (std::size_t e = row; e < c.cols.size(); ++e) {
      slot[c.cols[e]] = SIZE_MAX;
      c.degree[a] += c.weights[e];
    }
    c.offsets.push_back(c.cols.size());
    poll.tick(c.cols.size() - row + 1);
  }
  return c;
}

// The graph itself as a level: every adjacency entry of weight one, merged
// per neighbour.
Level graph_level(const Adjacency& adj, CancelPoll& poll) {
  const std::uint32_t n = adj.vertex_count();
  Level raw;
  raw.mass.assign(n, 1.0);
  raw.offsets.reserve(static_cast<std::size_t>(n) + 1);
  raw.cols.reserve(adj.entry_count());
  for (std::uint32_t v = 0; v < n; ++v) {
    const auto nb = adj.neighbours(v);
    raw.cols.insert(raw.cols.end(), nb.begin(), nb.end());
    raw.offsets.push_back(raw.cols.size());
  }
  raw.weights.assign(raw.cols.size(), 1.0);
  std::vector<std::uint32_t> identity(n);
  std::iota(identity.begin(), identity.end(), 0U);
  return contract(raw, identity, n, poll);
}

// The neighbour of v that `eligible` accepts along the heaviest edge (of equal
// weights the lighter one, then the one listed first); kNone when none.
template <class Eligible>
std::uint32_t heaviest_neighbour(const Level& fine, std::uint32_t v, Eligible eligible) {
  std::uint32_t best = kNone;
  double best_w = 0.0;
  for (std::size_t e = fine.offsets[v]; e < fine.offsets[v + 1]; ++e) {
    const std::uint32_t u = fine.cols[e];
    if (!eligible(u)) continue;
    const double w = fine.weights[e];
    if (best == kNone || w > best_w || (w == best_w && fine.mass[u] < fine.mass[best])) {
      best = u;
      best_w = w;
    }
  }
  return best;
}

// Fills fine.coarse: heavy-edge matching in index order (of equal weights the
// lighter neighbour, then the one listed first); then each vertex left over
// joins the pair of its heaviest matched neighbour (sets of three stay
// compact, so the merged sets of a grid of odd side keep their shape), unless
// every such pair has grown already; what is still left pairs up with another
// unmatched neighbour of a common vertex (the leaves of a hub), then vertices
// without neighbours pair up. Coarse vertices are numbered by their lowest
// member. The number of coarse vertices.
std::uint32_t match(Level& fine, CancelPoll& poll) {
  const std::uint32_t n = fine.size();
  // Per vertex the lowest member of its set (kNone: unmatched), per such
  // leader the size of its set.
  std::vector<std::uint32_t> leader(n, kNone);
  std::vector<std::uint8_t> members(n, 0);
  const auto join = [&](std::uint32_t a, std::uint32_t b) {
    const std::uint32_t l = std::min(a, b);
    leader[a] = l;
    leader[b] = l;
    members[l] = 2;
  };
  for (std::uint32_t v = 0; v < n; ++v) {
    if (leader[v] != kNone) continue;
    const std::uint32_t best =
        heaviest_neighbour(fine, v, [&](std::uint32_t u) { return leader[u] == kNone; });
    if (best != kNone) join(v, best);
    poll.tick(fine.offsets[v + 1] - fine.offsets[v] + 1);
  }
  for (std::uint32_t v = 0; v < n; ++v) {
    if (leader[v] != kNone) continue;
    const std::uint32_t best = heaviest_neighbour(
        fine, v, [&](std::uint32_t u) { return leader[u] != kNone && members[leader[u]] == 2; });
    if (best != kNone) {
      leader[v] = leader[best];
      members[leader[v]] = 3;
    }
    poll.tick(fine.offsets[v + 1] - fine.offsets[v] + 1);
  }
  for (std::uint32_t h = 0; h < n; ++h) {
    std::uint32_t pending = kNone;
    for (std::size_t e = fine.offsets[h]; e < fine.offsets[h + 1]; ++e) {
      const std::uint32_t u = fine.cols[e];
      if (leader[u] != kNone) continue;
      if (pending == kNone) {
        pending = u;
      } else {
        join(pending, u);
        pending = kNone;
      }
    }
    poll.tick(fine.offsets[h + 1] - fine.offsets[h] + 1);
  }
  std::uint32_t pending = kNone;
  for (std::uint32_t v = 0; v < n; ++v) {
    if (leader[v] != kNone || fine.offsets[v] != fine.offsets[v + 1]) continue;
    if (pending == kNone) {
      pending = v;
    } else {
      join(pending, v);
      pending = kNone;
    }
  }
  // A set's leader is its lowest member, so a walk by index meets it first.
  fine.coarse.assign(n, kNone);
  std::uint32_t nc = 0;
  for (std::uint32_t v = 0; v < n; ++v) {
    fine.coarse[v] = leader[v] == kNone || leader[v] == v ? nc++ : fine.coarse[leader[v]];
  }
  return nc;
}

// Sums of products in four interleaved partial sums (a fixed order: the same
// bits in every run); one running sum would wait on each addition in turn.
template <class Term>
double sum4(std::size_t n, Term term) {
  std::array<double, 4> s{};
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    s[0] += term(i);
    s[1] += term(i + 1);
    s[2] += term(i + 2);
    s[3] += term(i + 3);
  }
  for (; i < n; ++i) s[0] += term(i);
  return (s[0] + s[1]) + (s[2] + s[3]);
}

double dot(const Vec& a, const Vec& b) {
  return sum4(a.size(), [&](std::size_t i) { return a[i] * b[i]; });
}

// a.M b
double mdot(const Vec& a, const Vec& b, const Vec& m) {
  return sum4(a.size(), [&](std::size_t i) { return m[i] * a[i] * b[i]; });
}

// Projects x M-orthogonally off the constants: x minus its M-weighted mean.
void centre(Vec& x, const Vec& m, double total_mass) {
  double s = -0.0;
  for (std::size_t i = 0; i < x.size(); ++i) s += m[i] * x[i];
  const double mean = s / total_mass;
  for (double& v : x) v -= mean;
}

// All eigenpairs of a symmetric matrix of order k <= kMaxBasis (row-major,
// stride kMaxBasis) by cyclic Jacobi rotations: values ascending (equal values
// in index order), vectors as the columns of `vectors`.
using Small = std::array<double, kMaxBasis * kMaxBasis>;
void small_eigen(Small a, int k, std::array<double, kMaxBasis>& values, Small& vectors) {
  const auto at = [](Small& w, int r, int c) -> double& {
    return w[static_cast<std::size_t>(r * kMaxBasis + c)];
  };
  Small v{};
  for (int i = 0; i < k; ++i) at(v, i, i) = 1.0;
  // Each sweep at least squares the off-diagonal size once it is small; 60
  // sweeps are far beyond what an order-9 matrix needs.
  for (int sweep = 0; sweep < 60; ++sweep) {
    double off = 0.0;
    for (int p = 0; p < k; ++p) {
      for (int q = p + 1; q < k; ++q) off += at(a, p, q) * at(a, p, q);
    }
    if (off == 0.0) break;
    for (int p = 0; p < k; ++p) {
      for (int q = p + 1; q < k; ++q) {
        const double apq = at(a, p, q);
        if (apq == 0.0) continue;
        const double theta = (at(a, q, q) - at(a, p, p)) / (2.0 * apq);
        const double t =
            (theta >= 0.0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0);
        const double s = t * c;
        for (int r = 0; r < k; ++r) {
          const double arp = at(a, r, p);
          const double arq = at(a, r, q);
          at(a, r, p) = c * arp - s * arq;
          at(a, r, q) = s * arp + c * arq;
        }
        for (int r = 0; r < k; ++r) {
          const double apr = at(a, p, r);
          const double aqr = at(a, q, r);
          at(a, p, r) = c * apr - s * aqr;
          at(a, q, r) = s * apr + c * aqr;
        }
        for (int r = 0; r < k; ++r) {
          const double vrp = at(v, r, p);
          const double vrq = at(v, r, q);
          at(v, r, p) = c * vrp - s * vrq;
          at(v, r, q) = s * vrp + c * vrq;
        }
      }
    }
  }
  std::array<int, kMaxBasis> order{};
  std::iota(order.begin(), order.begin() + k, 0);
  // Insertion sort: at most kMaxBasis entries, ties keep index order.
  const auto diagonal = [&](int i) { return at(a, i, i); };
  for (int i = 1; i < k; ++i) {
    const int moving = order[static_cast<std::size_t>(i)];
    int j = i;
    for (; j > 0 && diagonal(moving) < diagonal(order[static_cast<std::size_t>(j - 1)]); --j) {
      order[static_cast<std::size_t>(j)] = order[static_cast<std::size_t>(j - 1)];
    }
    order[static_cast<std::size_t>(j)] = moving;
  }
  vectors = Small{};
  for (int j = 0; j < k; ++j) {
    values[static_cast<std::size_t>(j)] =
        at(a, order[static_cast<std::size_t>(j)], order[static_cast<std::size_t>(j)]);
    for (int r = 0; r < k; ++r) at(vectors, r, j) = at(v, r, order[static_cast<std::size_t>(j)]);
  }
}

// Whether Ritz value j may belong to the cluster of the lowest: an eigenvalue
// lies within its residual of each Ritz value (M-normalised vectors, residual
// in the M^-1 norm), so only a value more than kClusterFactor tolerances above
// the lowest, counting its residual, is told apart.
bool in_cluster(const std::vector<double>& values, const std::vector<double>& residuals,
                std::size_t j, double tolerance) {
  return j == 0 || values[j] - residuals[j] - values[0] <= kClusterFactor * tolerance;
}

// The locally optimal block search for the smallest eigenvalues of
// L y = lambda M y on the space M-orthogonal to the constants (M the level's
// masses; the identity on the graph itself). Each step: residuals
// R_j = L x_j - theta_j M x_j, directions W_j = M^-1 R_j (the gradient in the
// M-inner product) or T R_j with a preconditioner T ~ L^-1, a basis of span{X, W, P} made
// M-orthonormal (directions nearly dependent on earlier ones dropped), the Rayleigh-Ritz problem on
// it, X the lowest Ritz vectors and P their part outside the old X. With one vector, M = I and no
// preconditioner every iterate lies in the Krylov space of the start.
class BlockSearch {
 public:
  // precondition(r, w): w ~ L^-1 r (nullptr: w = M^-1 r).
  using Precondition = std::function<void(const Vec&, Vec&)>;
  BlockSearch(const Level& g, std::vector<Vec> x, CancelPoll& poll,
              Precondition precondition = nullptr)
      : g_(g), poll_(poll), precondition_(std::move(precondition)), x_(std::move(x)) {
    total_mass_ = std::accumulate(g_.mass.begin(), g_.mass.end(), 0.0);
    const std::size_t n = g_.size();
    lx_.assign(x_.size(), Vec(n));
    theta_.assign(x_.size(), 0.0);
    residual_.assign(x_.size(), 0.0);
    // M-orthonormal block; vectors that depend on earlier ones are dropped.
    std::vector<Vec> kept;
    for (Vec& v : x_) {
      centre(v, g_.mass, total_mass_);
      if (orthonormalise(v, kept, nullptr, nullptr)) kept.push_back(std::move(v));
    }
    x_ = std::move(kept);
    lx_.resize(x_.size());
    theta_.resize(x_.size());
    residual_.resize(x_.size());
  }

  [[nodiscard]] bool empty() const { return x_.empty(); }

  // Up to max_steps steps; true when every residual is at most `tolerance`.
  bool run(int max_steps, double tolerance) {
    for (int step = 0; step < max_steps; ++step) {
      if (!this->step(tolerance)) return converged_;
    }
    evaluate();
    return converged_ = max_residual(tolerance) <= tolerance;
  }

  std::vector<Vec>& vectors() { return x_; }
  [[nodiscard]] const std::vector<double>& values() const { return theta_; }
  [[nodiscard]] const std::vector<double>& residuals() const { return residual_; }

 private:
  // lx, theta and residual of the current block.
  void evaluate() {
    const std::size_t n = g_.size();
    for (std::size_t j = 0; j < x_.size(); ++j) {
      poll_.tick(g_.work());
      g_.times(x_[j], lx_[j]);
      theta_[j] = dot(x_[j], lx_[j]);
      double sq = 0.0;
      for (std::size_t i = 0; i < n; ++i) {
        const double r = lx_[j][i] - theta_[j] * g_.mass[i] * x_[j][i];
        sq += r * r / g_.mass[i];
      }
      residual_[j] = std::sqrt(sq);
    }
  }

  // The largest residual among the vectors of the lowest cluster (see
  // in_cluster). The block's last vector (a guard: it sees the slowest gap)
  // need not converge once it is told apart.
  [[nodiscard]] double max_residual(double tolerance) const {
    double r = 0.0;
    for (std::size_t j = 0; j < residual_.size(); ++j) {
      if (!in_cluster(theta_, residual_, j, tolerance)) break;
      r = std::max(r, residual_[j]);
    }
    return r;
  }

  // v made M-orthogonal to the constants and to the M-orthonormal `basis`
  // (lv = L v updated alike when given), then M-normalised; false when less
  // than kDependent of its length remains.
  bool orthonormalise(Vec& v, const std::vector<Vec>& basis, Vec* lv,
                      const std::vector<Vec>* images) const {
    const double before = std::sqrt(mdot(v, v, g_.mass));
    if (!(before > 0.0)) return false;
    // A second pass where the first removed most of v: its rounding is of the
    // size of the removed parts ("twice is enough").
    double length = before;
    for (int pass = 0; pass < 2; ++pass) {
      for (std::size_t k = 0; k < basis.size(); ++k) {
        const double a = mdot(v, basis[k], g_.mass);
        for (std::size_t i = 0; i < v.size(); ++i) v[i] -= a * basis[k][i];
        if (lv != nullptr) {
          for (std::size_t i = 0; i < v.size(); ++i) (*lv)[i] -= a * (*images)[k][i];
        }
      }
      const double left = std::sqrt(mdot(v, v, g_.mass));
      const bool enough = left > 0.5 * length;
      length = left;
      if (enough) break;
    }
    const double after = length;
    if (!(after > kDependent * before) || !(after > tol::kZeroNorm * before)) return false;
    for (double& a : v) a /= after;
    if (lv != nullptr) {
      for (double& a : *lv) a /= after;
    }
    return true;
  }

  // One step; false when converged or the block has collapsed.
  bool step(double tolerance) {
    evaluate();
    if (max_residual(tolerance) <= tolerance) {
      converged_ = true;
      return false;
    }
    const std::size_t n = g_.size();
    const std::size_t b = x_.size();
    // The block and its images move into the basis; x_ is rebuilt from it
    // and lx_ recomputed by the next evaluate().
    std::vector<Vec> basis = std::move(x_);
    std::vector<Vec> images = std::move(lx_);
    x_.assign(b, Vec());
    lx_.assign(b, Vec(n));
    for (std::size_t j = 0; j < b; ++j) {
      Vec w(n);
      for (std::size_t i = 0; i < n; ++i) {
        w[i] = images[j][i] - theta_[j] * g_.mass[i] * basis[j][i];
      }
      if (precondition_) {
        const Vec r = w;
        poll_.tick(4 * g_.work());
        precondition_(r, w);
      } else {
        for (std::size_t i = 0; i < n; ++i) w[i] /= g_.mass[i];
      }
      centre(w, g_.mass, total_mass_);
      if (!orthonormalise(w, basis, nullptr, nullptr)) continue;
      Vec lw(n);
      poll_.tick(g_.work());
      g_.times(w, lw);
      basis.push_back(std::move(w));
      images.push_back(std::move(lw));
    }
    for (std::size_t j = 0; j < p_.size(); ++j) {
      Vec p = std::move(p_[j]);
      Vec lp = std::move(lp_[j]);
      if (!orthonormalise(p, basis, &lp, &images)) continue;
      basis.push_back(std::move(p));
      images.push_back(std::move(lp));
    }
    if (basis.size() == b) return keep_block(basis, images);
    const int k = static_cast<int>(basis.size());
    Small gram{};
    for (int r = 0; r < k; ++r) {
      for (int c = r; c < k; ++c) {
        const double v =
            dot(basis[static_cast<std::size_t>(r)], images[static_cast<std::size_t>(c)]);
        gram[static_cast<std::size_t>(r * kMaxBasis + c)] = v;
        gram[static_cast<std::size_t>(c * kMaxBasis + r)] = v;
      }
    }
    std::array<double, kMaxBasis> values{};
    Small coef{};
    small_eigen(gram, k, values, coef);
    p_.assign(b, Vec(n, 0.0));
    lp_.assign(b, Vec(n, 0.0));
    for (std::size_t j = 0; j < b; ++j) {
      Vec& x = x_[j];
      x.assign(n, 0.0);
      for (int r = 0; r < k; ++r) {
        const double c = coef[static_cast<std::size_t>(r * kMaxBasis) + j];
        const Vec& s = basis[static_cast<std::size_t>(r)];
        const Vec& ls = images[static_cast<std::size_t>(r)];
        Vec& target = r < static_cast<int>(b) ? x : p_[j];
        for (std::size_t i = 0; i < n; ++i) target[i] += c * s[i];
        if (r >= static_cast<int>(b)) {
          for (std::size_t i = 0; i < n; ++i) lp_[j][i] += c * ls[i];
        }
      }
      for (std::size_t i = 0; i < n; ++i) x[i] += p_[j][i];
    }
    // Rounding drifts the block off M-orthonormality: restore it.
    std::vector<Vec> kept;
    for (Vec& x : x_) {
      centre(x, g_.mass, total_mass_);
      if (!orthonormalise(x, kept, nullptr, nullptr)) return keep_block(basis, images);
      kept.push_back(std::move(x));
    }
    x_ = std::move(kept);
    return true;
  }

  // The block collapsed: the step's starting block (the first vectors of the
  // basis) stays the result. Always false.
  bool keep_block(std::vector<Vec>& basis, std::vector<Vec>& images) {
    const std::size_t b = x_.size();
    for (std::size_t j = 0; j < b; ++j) {
      x_[j] = std::move(basis[j]);
      lx_[j] = std::move(images[j]);
    }
    return false;
  }

  const Level& g_;
  CancelPoll& poll_;
  Precondition precondition_;
  double total_mass_ = 0.0;
  std::vector<Vec> x_, lx_, p_, lp_;
  std::vector<double> theta_, residual_;
  bool converged_ = false;
};

// The start: x_i = (i - n / 2) / n, centred; empty when nearly zero.
Vec start_vector(std::uint32_t n) {
  Vec x(n);
  const double nd = static_cast<double>(n);
  for (std::uint32_t i = 0; i < n; ++i) x[i] = (static_cast<double>(i) - 0.5 * nd) / nd;
  return x;
}

// A fixed pseudo-random vector in [-1, 1) (splitmix64 of the index and seed).
Vec scrambled(std::uint32_t n, std::uint64_t seed) {
  Vec x(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint64_t z = (static_cast<std::uint64_t>(i) + 1) * 0x9E3779B97F4A7C15ULL + seed;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    x[i] = static_cast<double>(z >> 11) * 0x1.0p-52 - 1.0;
  }
  return x;
}

// Several components: lambda_2 = 0, its eigenspace the vectors constant on
// each component, and the power iteration's limit the start's projection onto
// it (per vertex its component's mean of the centred start). Empty for a
// connected graph, or when the start has (nearly) no share in that space.
Vec component_projection(const Adjacency& adj, const Vec& start) {
  const std::vector<std::vector<std::uint32_t>> parts = connected_components(adj);
  if (parts.size() < 2) return {};
  Vec x(start.size());
  for (const auto& part : parts) {
    double sum = 0.0;
    for (const std::uint32_t v : part) sum += start[v];
    const double mean = sum / static_cast<double>(part.size());
    for (const std::uint32_t v : part) x[v] = mean;
  }
  if (!(std::sqrt(dot(x, x)) > kDependent)) return {};
  return x;
}

// z ~ L^-1 r on level `top` by one V-cycle over the coarser levels: on the
// way down a damped Jacobi sweep from zero, the residual summed over merged
// sets; on the coarsest level kCoarseSweeps sweeps; on the way up the coarse
// correction copied to the members and one more sweep. Iterative, one pair of
// vectors per level. Vertices without edges get nothing (L has no inverse
// there; the search removes what lies along the constants).
void v_cycle(const std::deque<Level>& levels, std::size_t top, const Vec& r, Vec& z) {
  const std::size_t bottom = levels.size() - 1;
  std::vector<Vec> rs{r};
  std::vector<Vec> zs;
  const auto sweep = [](const Level& g, const Vec& rhs, Vec& x) {
    Vec lx(g.size());
    g.times(x, lx);
    for (std::uint32_t v = 0; v < g.size(); ++v) {
      if (g.degree[v] > 0.0) x[v] += kJacobiDamping * (rhs[v] - lx[v]) / g.degree[v];
    }
  };
  for (std::size_t k = top; k < bottom; ++k) {
    const Level& g = levels[k];
    const Vec& rk = rs.back();
    Vec zk(g.size(), 0.0);
    for (std::uint32_t v = 0; v < g.size(); ++v) {
      if (g.degree[v] > 0.0) zk[v] = kJacobiDamping * rk[v] / g.degree[v];
    }
    Vec lz(g.size());
    g.times(zk, lz);
    Vec next(levels[k + 1].size(), 0.0);
    for (std::uint32_t v = 0; v < g.size(); ++v) next[g.coarse[v]] += rk[v] - lz[v];
    zs.push_back(std::move(zk));
    rs.push_back(std::move(next));
  }
  Vec zc(levels[bottom].size(), 0.0);
  for (int i = 0; i < kCoarseSweeps; ++i) sweep(levels[bottom], rs.back(), zc);
  for (std::size_t k = bottom; k-- > top;) {
    const Level& g = levels[k];
    Vec& zk = zs[k - top];
    for (std::uint32_t v = 0; v < g.size(); ++v) zk[v] += kCoarseBoost * zc[g.coarse[v]];
    sweep(g, rs[k - top], zk);
    zc = std::move(zk);
  }
  z = std::move(zc);
}

// The multilevel phase: the lowest block of the graph level levels[0], with
// its Ritz values. Empty when the block collapsed.
std::vector<Vec> multilevel_block(std::deque<Level>& levels, const Vec& start, double tolerance,
                                  std::vector<double>& values, std::vector<double>& residuals,
                                  CancelPoll& poll) {
  while (levels.back().size() > kCoarsestSize) {
    Level& fine = levels.back();
    const std::uint32_t nc = match(fine, poll);
    if (static_cast<double>(nc) > kStallShare * static_cast<double>(fine.size())) break;
    Level coarse = contract(fine, fine.coarse, nc, poll);
    levels.push_back(std::move(coarse));
  }
  // The start restricted to the coarsest level (mass-weighted means), then
  // fixed scrambled vectors.
  Vec restricted = start;
  for (std::size_t l = 0; l + 1 < levels.size(); ++l) {
    const Level& fine = levels[l];
    Vec next(levels[l + 1].size(), 0.0);
    for (std::uint32_t v = 0; v < fine.size(); ++v)
      next[fine.coarse[v]] += fine.mass[v] * restricted[v];
    for (std::uint32_t a = 0; a < levels[l + 1].size(); ++a) next[a] /= levels[l + 1].mass[a];
    restricted = std::move(next);
  }
  std::vector<Vec> block{std::move(restricted)};
  for (int j = 1; j < kFiedlerBlock; ++j) {
    block.push_back(scrambled(levels.back().size(), static_cast<std::uint64_t>(j)));
  }
  for (std::size_t l = levels.size(); l-- > 0;) {
    const Level& g = levels[l];
    if (l + 1 < levels.size()) {
      for (Vec& x : block) {
        Vec fine(g.size());
        for (std::uint32_t v = 0; v < g.size(); ++v) fine[v] = x[g.coarse[v]];
        x = std::move(fine);
      }
    }
    BlockSearch search(g, std::move(block), poll,
                       [&levels, l](const Vec& r, Vec& z) { v_cycle(levels, l, r, z); });
    if (search.empty()) return {};
    const double level_tolerance = kFiedlerTolerance * g.norm_bound();
    const int steps = l + 1 == levels.size() ? kCoarsestSteps : l == 0 ? kFinestSteps : kLevelSteps;
    search.run(steps, l == 0 ? tolerance : level_tolerance);
    block = std::move(search.vectors());
    values = search.values();
    residuals = search.residuals();
  }
  return block;
}

}  // namespace

std::vector<double> fiedler_vector(const Adjacency& adj) {
  const std::uint32_t n = adj.vertex_count();
  if (adj.entry_count() == 0) return Vec(n, 0.0);
  // The plain power iteration first, for a work budget: where it settles
  // (small graphs, stars) its vector is the answer, to the last bit.
  {
    bool settled = false;
    const Vec plain = detail::fiedler_by_power_iteration(
        adj,
        static_cast<int>(std::clamp(kPowerWork / static_cast<double>(n + adj.entry_count()), 1.0,
                                    double{kPowerMaxSteps})),
        nullptr, &settled);
    if (settled) return plain;
  }
  return detail::fiedler_by_search(adj, detail::SearchPhases::All);
}

namespace detail {

std::vector<double> fiedler_by_search(const Adjacency& adj, SearchPhases phases) {
  const std::uint32_t n = adj.vertex_count();
  if (adj.entry_count() == 0) return Vec(n, 0.0);
  CancelPoll poll(1U << 16);
  // A deque: the graph level stays in place while coarser ones are added.
  std::deque<Level> levels;
  levels.push_back(graph_level(adj, poll));
  const Level& graph = levels.front();
  Vec start = start_vector(n);
  centre(start, graph.mass, static_cast<double>(n));
  double start_norm = std::sqrt(dot(start, start));
  if (!(start_norm > tol::kZeroNorm)) return start;
  for (double& v : start) v /= start_norm;
  // Gershgorin: every eigenvalue of L lies in [0, 2 * max degree].
  const double tolerance = kFiedlerTolerance * graph.norm_bound();
  const int budget = static_cast<int>(std::clamp(kKrylovWork / static_cast<double>(graph.work()),
                                                 double{kKrylovMinSteps},
                                                 static_cast<double>(kFiedlerMaxIterations)));
  const bool all = phases == SearchPhases::All;
  Vec x = all ? component_projection(adj, start) : Vec();
  if (all && x.empty()) {
    BlockSearch krylov(graph, {start}, poll);
    if (!krylov.empty()) {
      bool done = krylov.run(1, tolerance);
      const double first = krylov.residuals().front();
      done = done || krylov.run(budget - 1, tolerance);
      // Past the budget only while the pace so far reaches the stop within
      // kKrylovStretch budgets (expanders: a steady pace; paths and grids
      // stall after a fast start and leave here).
      const double last = krylov.residuals().front();
      if (!done && last < first && budget > 1) {
        const double pace = std::log(last / first) / static_cast<double>(budget - 1);
        const double more = std::log(tolerance / last) / pace;
        const double room = std::min<double>(kKrylovStretch * budget, kFiedlerMaxIterations);
        if (more <= room) done = krylov.run(static_cast<int>(room), tolerance);
      }
      if (done) x = std::move(krylov.vectors().front());
    }
  }
  if (x.empty()) {
    std::vector<double> values;
    std::vector<double> residuals;
    std::vector<Vec> block = multilevel_block(levels, start, tolerance, values, residuals, poll);
    if (block.empty()) {
      x = start;
    } else {
      // The start's projection onto lambda_2's cluster; the lowest vector
      // alone when the start has (nearly) no share in it.
      x.assign(n, 0.0);
      for (std::size_t j = 0; j < block.size(); ++j) {
        if (!in_cluster(values, residuals, j, tolerance)) break;
        const double a = dot(start, block[j]);
        for (std::uint32_t i = 0; i < n; ++i) x[i] += a * block[j][i];
      }
      const double norm = std::sqrt(dot(x, x));
      if (!(norm > kDependent)) x = block.front();
    }
  }
  centre(x, graph.mass, static_cast<double>(n));
  const double norm = std::sqrt(dot(x, x));
  if (norm > tol::kZeroNorm) {
    for (double& v : x) v /= norm;
  }
  // The sign the power iteration from the same start keeps: c * I - L is
  // positive definite, so it never turns the start's share negative.
  if (dot(x, start) < 0.0) {
    for (double& v : x) v = -v;
  }
  return x;
}

std::vector<double> fiedler_by_power_iteration(const Adjacency& adj, int max_steps, int* steps,
                                               bool* settled) {
  const std::uint32_t n = adj.vertex_count();
  if (steps != nullptr) *steps = 0;
  if (settled != nullptr) *settled = true;
  Vec x(n, 0.0);
  if (adj.entry_count() == 0) return x;
  // Plain sums in index order, as the power iteration always summed.
  const auto deflate_and_normalise = [](Vec& v) {
    double sum = -0.0;
    for (const double a : v) sum += a;
    const double mean = sum / static_cast<double>(v.size());
    for (double& a : v) a -= mean;
    double squares = 0.0;
    for (const double a : v) squares += a * a;
    const double norm = std::sqrt(squares);
    if (!(norm > tol::kZeroNorm)) return false;
    for (double& a : v) a /= norm;
    return true;
  };
  std::size_t max_degree = 0;
  for (std::uint32_t i = 0; i < n; ++i) max_degree = std::max(max_degree, adj.degree(i));
  const double c = 2.0 * static_cast<double>(max_degree) + 1.0;
  x = start_vector(n);
  if (!deflate_and_normalise(x)) return x;
  if (settled != nullptr) *settled = false;
  Vec y(n);
  CancelPoll poll(1U << 16);
  for (int step = 0; step < max_steps; ++step) {
    poll.tick(n + adj.entry_count());
    if (steps != nullptr) *steps = step + 1;
    for (std::uint32_t i = 0; i < n; ++i) {
      double s = (c - static_cast<double>(adj.degree(i))) * x[i];
      for (const std::uint32_t j : adj.neighbours(i)) s += x[j];
      y[i] = s;
    }
    if (!deflate_and_normalise(y)) break;
    double moved = 0.0;
    for (std::uint32_t i = 0; i < n; ++i) moved = std::fmax(moved, std::fabs(y[i] - x[i]));
    x.swap(y);
    if (moved <= tol::kPowerSettled) {
      if (settled != nullptr) *settled = true;
      break;
    }
  }
  return x;
}

}  // namespace detail

}  // namespace quorvelid::GraphUtil
