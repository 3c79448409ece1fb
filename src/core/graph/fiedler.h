// The Fiedler vector of a graph Laplacian L (d_i on the diagonal, minus the
// number of joining edges off it): the eigenvector of its second smallest
// eigenvalue lambda_2, the minimiser of the Rayleigh quotient x.Lx / x.x on the
// space orthogonal to the constant vector.
//
// Steps, each ending as soon as it has the answer:
// - the plain power iteration (detail:: below) for a work budget: where it
//   settles, its vector is the answer (small graphs and stars keep their
//   vectors to the last bit);
// - several components: lambda_2 = 0, and the answer is the start's
//   projection onto the vectors constant on each component (one pass);
// - the Krylov phase: a locally optimal search (each step minimises the
//   Rayleigh quotient over span{X, W, P}: X the current vector, W its
//   residual, P the previous change of direction) from the start
//   x_i = (i - n / 2) / n, for a work budget, longer while its pace so far
//   reaches the stop. Every iterate lies in the Krylov space of the start, so
//   where lambda_2 is multiple it converges, as the power iteration does, to
//   the start's projection onto its eigenspace. Large stars end here;
// - the multilevel phase (paths, grids, meshes: gap about 1 / n^2 or 1 / n,
//   so the Krylov phase would need about n or sqrt(n) steps; sparse random
//   graphs, whose low-degree vertices make the gap small): vertices are merged
//   by heavy-edge matching (a vertex left over joins a matched neighbour, else
//   pairs with another unmatched neighbour of a common vertex, so hubs coarsen
//   too) down to 256 vertices; the lowest three nontrivial eigenvectors of the
//   coarsest weighted problem L_c y = lambda M_c y (M_c the merged vertex
//   counts: the Galerkin projection of L onto vectors constant on each merged
//   set) are found there, prolonged level by level and refined by a few steps
//   of the same search on blocks of three in the M-inner product, its
//   directions W preconditioned by one V-cycle over the coarser levels (damped
//   Jacobi sweeps), so the steps do not grow with n. On the graph itself the
//   block runs to the residual stop; the Ritz values that the residuals do not
//   tell apart from the smallest form lambda_2's cluster, and the answer is
//   the start's projection onto their vectors (the limit the power iteration
//   tends to).
// Everything runs in a fixed order on one thread: the same result in every run.
#pragma once

#include <vector>

#include "graph/graph.h"

namespace quorvelid::GraphUtil {

// The Fiedler vector (unit length, orthogonal to the constants), by the steps
// above. The searches stop when every residual ||L x - rho x|| (rho = x.Lx) is at
// most kFiedlerTolerance times the bound 2 * max degree on ||L||, or at the
// step caps. The sign is the one the power iteration on c * I - L from the same
// start keeps: x.start >= 0. A graph without edges (L = 0) has no Fiedler
// direction: the zero vector. Cost O(n + entries) per step; the multilevel
// phase's steps are bounded, so paths, grids and meshes take O(n + entries)
// overall.
[[nodiscard]] std::vector<double> fiedler_vector(const Adjacency& adj);
inline constexpr double kFiedlerTolerance = 1e-8;
// Krylov phase: steps times (n + entries) at most this (at least
// kKrylovMinSteps: stars settle in a few), and at most the cap; past it up to
// kKrylovStretch times as many steps while the pace so far reaches the stop.
inline constexpr double kKrylovWork = 3e6;
inline constexpr int kFiedlerMaxIterations = 2000;
inline constexpr int kKrylovMinSteps = 10;
inline constexpr int kKrylovStretch = 8;

// The power iteration's budget: steps times (n + entries) at most this, and
// at most kPowerMaxSteps (the step cap it always had).
inline constexpr double kPowerWork = 2e7;
inline constexpr int kPowerMaxSteps = 10000;

namespace detail {

// The plain reference: power iteration on c * I - L with c = 2 * max degree
// + 1 (above every eigenvalue of L, so c * I - L is positive definite and its
// dominant eigenvector orthogonal to the constants is the Fiedler vector) from
// the same start, deflated and normalised each step, until no component moves
// by more than 1e-10 or after max_steps steps. The number of steps taken is
// stored in *steps, and whether it stopped by that test (or had nothing to
// iterate) in *settled, when given.
[[nodiscard]] std::vector<double> fiedler_by_power_iteration(const Adjacency& adj, int max_steps,
                                                             int* steps = nullptr,
                                                             bool* settled = nullptr);

// The steps after the power iteration alone; MultilevelOnly skips the
// components and the Krylov phase (tests reach the multilevel
// phase on small graphs with it).
enum class SearchPhases { All, MultilevelOnly };
[[nodiscard]] std::vector<double> fiedler_by_search(const Adjacency& adj, SearchPhases phases);

}  // namespace detail

}  // namespace quorvelid::GraphUtil
