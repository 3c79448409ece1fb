/*
 * Files each non-null triangle's three edges under their lower welded position with a counting
 * sort: a first pass maps corners to positions, marks null triangles and counts uses per bucket, a
 * prefix sum turns counts into offsets, a second pass places the uses, then each bucket is sorted
 * and checked for crowding.
 */
#include "mesh/edge_file.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace quorvelid::MeshEdges {

Filed file(const TriangleMesh& mesh, const MeshWeld::Welded& w, CancelPoll& poll) {
  const std::size_t n = mesh.triangles.size();
  Filed out;
  out.null.assign(n, 0);
  std::vector<std::array<std::uint32_t, 3>> corners(n);
  // Counts go in at lower + 1, so after the prefix sum bucket[p] is the start of position p's uses
  // and bucket.back() their total.
  out.bucket.assign(std::size_t{w.positions} + 1, 0);
  for (std::size_t t = 0; t < n; ++t) {
    poll.tick();
    const std::array<std::uint32_t, 3>& c = mesh.triangles[t];
    const std::array<std::uint32_t, 3> p{w.id[c[0]], w.id[c[1]], w.id[c[2]]};
    corners[t] = p;
    if (p[0] == p[1] || p[1] == p[2] || p[2] == p[0]) {
      out.null[t] = 1;
      out.crowded = true;
      continue;
    }
    for (std::size_t k = 0; k < 3; ++k) ++out.bucket[std::min(p[k], p[(k + 1) % 3]) + 1];
  }
  std::partial_sum(out.bucket.begin(), out.bucket.end(), out.bucket.begin());
  out.uses.resize(out.bucket.back());
  {
    // Each bucket's next free slot, advanced as uses are placed.
    std::vector<std::size_t> fill(out.bucket.begin(), out.bucket.end() - 1);
    for (std::size_t t = 0; t < n; ++t) {
      poll.tick();
      if (out.null[t]) continue;
      const std::array<std::uint32_t, 3>& p = corners[t];
      for (std::uint8_t k = 0; k < 3; ++k) {
        const std::uint32_t a = p[k];
        const std::uint32_t b = p[(k + 1) % 3];
        out.uses[fill[std::min(a, b)]++] = {std::max(a, b), static_cast<std::uint32_t>(t), k,
                                            a < b};
      }
    }
  }
  for (std::size_t lower = 0; lower < w.positions; ++lower) {
    const auto first = out.uses.begin() + static_cast<std::ptrdiff_t>(out.bucket[lower]);
    const auto last = out.uses.begin() + static_cast<std::ptrdiff_t>(out.bucket[lower + 1]);
    poll.tick(static_cast<std::uint64_t>(last - first) + 1);
    std::sort(first, last, [](const EdgeUse& a, const EdgeUse& b) {
      return a.upper != b.upper ? a.upper < b.upper : a.triangle < b.triangle;
    });
    // Sorted by upper, three uses of one edge sit together, so uppers 5, 5, 5 at it and it + 2
    // mean crowded.
    for (auto it = first; !out.crowded && last - it > 2; ++it) {
      out.crowded = it->upper == (it + 2)->upper;
    }
  }
  return out;
}

}  // namespace quorvelid::MeshEdges
