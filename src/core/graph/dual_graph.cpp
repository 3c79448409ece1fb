#include "graph/dual_graph.h"

#include <tsl/robin_map.h>
#include <tsl/robin_set.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "base/cancel.h"
#include "base/hash.h"
#include "base/numeric.h"

namespace quorvelid::GraphUtil {

namespace {

// Flat axis threshold of a face box, fixed whatever the tolerance.
constexpr double kFlatExtent = 0.001;

using Pair = IndexPair;

std::string key_text(const GeometryKey& k, const char* separator) {
  return "(" + std::to_string(k[0]) + separator + std::to_string(k[1]) + separator +
         std::to_string(k[2]) + ")";
}

// A key of up to two triples; the first six words hash it.
using GroupKey = std::array<std::int64_t, 6>;
struct GroupKeyHash {
  std::size_t operator()(const GroupKey& k) const noexcept {
    std::uint64_t h = 0;
    for (const std::int64_t w : k) h = mix64(h ^ static_cast<std::uint64_t>(w));
    return h;
  }
};

struct IdRowHash {
  std::size_t operator()(const std::pair<TopologyId, std::uint32_t>& k) const noexcept {
    return mix64(k.first ^ mix64(k.second));
  }
};

// Groups of entries by key, in the order each key is first met, entries in
// the order they were added.
class Groups {
 public:
  void add(const GroupKey& key, std::uint32_t entry) {
    const auto [it, fresh] = index_.try_emplace(key, static_cast<std::uint32_t>(groups_.size()));
    if (fresh) groups_.emplace_back();
    groups_[it->second].push_back(entry);
  }

  // The dual pairs: in each group, every pair of entries i before j whose
  // nodes were not joined yet, from the node of i to the node of j (a node
  // paired with itself included).
  [[nodiscard]] std::vector<Pair> pairs(const std::vector<std::uint32_t>& node_of) const {
    std::vector<Pair> out;
    tsl::robin_set<std::uint64_t, Mix64Hash> joined;
    CancelPoll poll;
    for (const std::vector<std::uint32_t>& g : groups_) {
      for (std::size_t i = 0; i < g.size(); ++i) {
        for (std::size_t j = i + 1; j < g.size(); ++j) {
          poll.tick();
          const std::uint32_t a = node_of[g[i]];
          const std::uint32_t b = node_of[g[j]];
          const std::uint64_t lo = std::min(a, b);
          const std::uint64_t hi = std::max(a, b);
          if (joined.insert((lo << 32) | hi).second) out.emplace_back(a, b);
        }
      }
    }
    return out;
  }

 private:
  tsl::robin_map<GroupKey, std::uint32_t, GroupKeyHash> index_;
  std::vector<std::vector<std::uint32_t>> groups_;
};

GroupKey vertex_group(const GeometryKey& k) { return {k[0], k[1], k[2], 0, 0, 0}; }

GroupKey edge_group(GeometryKey a, GeometryKey b) {
  if (b < a) std::swap(a, b);  // lexicographic: x, then y, then z
  return {a[0], a[1], a[2], b[0], b[1], b[2]};
}

// The other two axes of a flat axis, in x, y, z order.
constexpr std::array<std::array<int, 2>, 3> kInPlane{{{1, 2}, {0, 2}, {0, 1}}};

// The faces of one flat axis that can touch anything, sorted by plane value.
std::vector<std::uint32_t> by_plane(const std::vector<FacePlane>& faces,
                                    const std::vector<bool>& used, int axis) {
  std::vector<std::uint32_t> out;
  for (std::size_t f = 0; f < faces.size(); ++f) {
    if (used[f] && faces[f].axis == axis && faces[f].normal) {
      out.push_back(static_cast<std::uint32_t>(f));
    }
  }
  // Plane values are never NaN (NaN coordinates are passed over); ties in
  // table order.
  std::sort(out.begin(), out.end(), [&](std::uint32_t a, std::uint32_t b) {
    return faces[a].plane < faces[b].plane || (faces[a].plane == faces[b].plane && a < b);
  });
  return out;
}

}  // namespace

std::int64_t quantise(double c, double r) noexcept { return round_saturated(c * r); }

std::string vertex_key_text(Point3 p, double tolerance) {
  return key_text(point_key(p, 1.0 / tolerance), ",");
}

std::string edge_key_text(Point3 pa, Point3 pb, double tolerance) {
  const double r = 1.0 / tolerance;
  GeometryKey a = point_key(pa, r);
  GeometryKey b = point_key(pb, r);
  if (b < a) std::swap(a, b);
  return "[" + key_text(a, ", ") + ", " + key_text(b, ", ") + "]";
}

FacePlane face_plane(const std::vector<Point3>& vertices, std::optional<Point3> normal) {
  FacePlane p;
  p.min = {DBL_MAX, DBL_MAX, DBL_MAX};
  p.max = {-DBL_MAX, -DBL_MAX, -DBL_MAX};
  for (const Point3& v : vertices) {
    const std::array<double, 3> c{v.x, v.y, v.z};
    for (int a = 0; a < 3; ++a) {
      if (c[a] < p.min[a]) p.min[a] = c[a];  // NaN compares false: passed over
      if (c[a] > p.max[a]) p.max[a] = c[a];
    }
  }
  p.axis = 2;
  for (int a = 0; a < 2; ++a) {
    if (p.max[a] - p.min[a] < kFlatExtent) {
      p.axis = a;
      break;
    }
  }
  p.plane = p.min[p.axis];
  p.normal = normal;
  return p;
}

bool face_to_face(const FacePlane& f, const FacePlane& g, double tolerance) {
  if (f.axis != g.axis) return false;
  if (!(std::fabs(f.plane - g.plane) <= tolerance)) return false;
  for (const int u : kInPlane[f.axis]) {
    if (!(f.max[u] > g.min[u] + tolerance && g.max[u] > f.min[u] + tolerance)) return false;
  }
  if (!f.normal || !g.normal) return false;
  const Point3 k = cross(*f.normal, *g.normal);
  return dot(k, k) <= tolerance * tolerance && dot(*f.normal, *g.normal) < 0.0;
}

std::vector<Pair> touching_cell_pairs(const std::vector<FacePlane>& faces,
                                      const std::vector<std::vector<std::uint32_t>>& cell_faces,
                                      double tolerance) {
  // The cells listing each face, as a compact table.
  std::vector<std::uint32_t> start(faces.size() + 1, 0);
  for (const std::vector<std::uint32_t>& fs : cell_faces) {
    for (const std::uint32_t f : fs) ++start[f + 1];
  }
  for (std::size_t f = 0; f < faces.size(); ++f) start[f + 1] += start[f];
  std::vector<std::uint32_t> cells_of(start.back());
  {
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    for (std::size_t c = 0; c < cell_faces.size(); ++c) {
      for (const std::uint32_t f : cell_faces[c])
        cells_of[fill[f]++] = static_cast<std::uint32_t>(c);
    }
  }
  std::vector<bool> used(faces.size());
  for (std::size_t f = 0; f < faces.size(); ++f) used[f] = start[f + 1] > start[f];

  std::vector<Pair> raw;
  CancelPoll poll;
  const auto join = [&](std::uint32_t f, std::uint32_t g) {
    for (std::uint32_t i = start[f]; i < start[f + 1]; ++i) {
      for (std::uint32_t j = start[g]; j < start[g + 1]; ++j) {
        poll.tick();
        const std::uint32_t a = cells_of[i];
        const std::uint32_t b = cells_of[j];
        if (a != b) raw.emplace_back(std::min(a, b), std::max(a, b));
      }
    }
  };
  // A face listed by two cells joins them.
  for (std::size_t f = 0; f < faces.size(); ++f) {
    if (start[f + 1] - start[f] > 1)
      join(static_cast<std::uint32_t>(f), static_cast<std::uint32_t>(f));
  }

  // Faces face to face. With a tolerance that is negative, NaN or infinite no
  // pair passes the box test.
  if (tolerance >= 0.0 && std::isfinite(tolerance)) {
    for (int axis = 0; axis < 3; ++axis) {
      const std::vector<std::uint32_t> sorted = by_plane(faces, used, axis);
      const int u = kInPlane[axis][0];
      std::vector<std::uint32_t> run;
      std::vector<std::uint32_t> active;
      for (std::size_t k = 0; k < sorted.size();) {
        // A run: consecutive plane steps within the tolerance. The computed
        // difference grows with the later value, so any two faces within the
        // tolerance of each other are in one run.
        std::size_t end = k + 1;
        while (end < sorted.size() &&
               faces[sorted[end]].plane - faces[sorted[end - 1]].plane <= tolerance) {
          ++end;
        }
        if (end - k > 1) {
          run.assign(sorted.begin() + static_cast<std::ptrdiff_t>(k),
                     sorted.begin() + static_cast<std::ptrdiff_t>(end));
          std::sort(run.begin(), run.end(), [&](std::uint32_t a, std::uint32_t b) {
            const double ua = faces[a].min[u];
            const double ub = faces[b].min[u];
            return ua < ub || (ua == ub && a < b);
          });
          // Sweep by smallest u: a face g met earlier with max_u(g) <=
          // min_u(f) + tolerance fails the overlap for f and every later face.
          active.clear();
          for (const std::uint32_t f : run) {
            const double reach = faces[f].min[u] + tolerance;
            std::erase_if(active, [&](std::uint32_t g) { return !(faces[g].max[u] > reach); });
            for (const std::uint32_t g : active) {
              poll.tick();
              if (face_to_face(faces[f], faces[g], tolerance)) join(f, g);
            }
            active.push_back(f);
          }
        }
        k = end;
      }
    }
  }
  std::sort(raw.begin(), raw.end());
  raw.erase(std::unique(raw.begin(), raw.end()), raw.end());
  return raw;
}

std::vector<Pair> touching_cell_pairs_pairwise(
    const std::vector<FacePlane>& faces, const std::vector<std::vector<std::uint32_t>>& cell_faces,
    double tolerance) {
  std::vector<Pair> out;
  for (std::size_t a = 0; a < cell_faces.size(); ++a) {
    for (std::size_t b = a + 1; b < cell_faces.size(); ++b) {
      bool touch = false;
      for (const std::uint32_t f : cell_faces[a]) {
        for (const std::uint32_t g : cell_faces[b]) {
          touch = f == g || face_to_face(faces[f], faces[g], tolerance);
          if (touch) break;
        }
        if (touch) break;
      }
      if (touch) out.emplace_back(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b));
    }
  }
  return out;
}

std::vector<std::uint32_t> last_positions(
    const std::vector<std::pair<TopologyId, std::uint32_t>>& ids) {
  tsl::robin_map<std::pair<TopologyId, std::uint32_t>, std::uint32_t, IdRowHash> last;
  last.reserve(ids.size());
  for (std::size_t k = 0; k < ids.size(); ++k) last[ids[k]] = static_cast<std::uint32_t>(k);
  std::vector<std::uint32_t> out(ids.size());
  for (std::size_t k = 0; k < ids.size(); ++k) out[k] = last.at(ids[k]);
  return out;
}

std::vector<Pair> wire_pairs(const std::vector<EdgeEnds>& ends,
                             const std::vector<std::uint32_t>& node_of, double r) {
  Groups groups;
  for (std::size_t k = 0; k < ends.size(); ++k) {
    groups.add(vertex_group(point_key(ends[k].a, r)), static_cast<std::uint32_t>(k));
    groups.add(vertex_group(point_key(ends[k].b, r)), static_cast<std::uint32_t>(k));
  }
  return groups.pairs(node_of);
}

std::vector<Pair> shell_pairs(const std::vector<EdgeEnds>& ends,
                              const std::vector<std::uint32_t>& owner,
                              const std::vector<std::uint32_t>& node_of, double r) {
  Groups groups;
  for (std::size_t k = 0; k < ends.size(); ++k) {
    groups.add(edge_group(point_key(ends[k].a, r), point_key(ends[k].b, r)), owner[k]);
  }
  return groups.pairs(node_of);
}

std::vector<Pair> complex_pairs(const std::vector<FacePlane>& faces,
                                const std::vector<std::vector<std::uint32_t>>& cell_faces,
                                const std::vector<std::uint32_t>& node_of, double tolerance) {
  std::vector<Pair> out = touching_cell_pairs(faces, cell_faces, tolerance);
  for (Pair& p : out) p = {node_of[p.first], node_of[p.second]};
  return out;
}

}  // namespace quorvelid::GraphUtil
