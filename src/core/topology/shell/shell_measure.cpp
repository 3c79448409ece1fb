#include "topology/shell/shell_measure.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "base/cancel.h"
#include "base/hash.h"
#include "base/tolerances.h"
#include "topology/face/face.h"
#include "topology/face/face_measure.h"
#include "topology/shell/shell.h"
#include "topology/shell/solid_ray_cast.h"
#include "topology/vertex/vertex.h"
#include "topology/wire/wire.h"
#include "topology/wire/wire_measure.h"

namespace quorvelid::Shell {

namespace {

// One boundary entry of a face: the unordered pair of end vertices (rows) and
// whether the face walks it from the lower row to the higher.
struct Walked {
  std::uint64_t key;
  std::uint32_t face;
  bool lower_first;
};

// The neighbours of each face: (other face, same walking direction).
using Adjacency = std::vector<std::vector<std::pair<std::uint32_t, bool>>>;

Adjacency adjacency(std::vector<Walked> walked, std::size_t face_count) {
  // A total order, so the neighbour lists do not depend on the sort.
  std::sort(walked.begin(), walked.end(), [](const Walked& a, const Walked& b) {
    if (a.key != b.key) return a.key < b.key;
    if (a.face != b.face) return a.face < b.face;
    return a.lower_first < b.lower_first;
  });
  Adjacency adj(face_count);
  for (std::size_t i = 0; i < walked.size();) {
    std::size_t j = i + 1;
    while (j < walked.size() && walked[j].key == walked[i].key) ++j;
    if (j - i == 2 && walked[i].face != walked[i + 1].face) {
      const bool same = walked[i].lower_first == walked[i + 1].lower_first;
      adj[walked[i].face].emplace_back(walked[i + 1].face, same);
      adj[walked[i + 1].face].emplace_back(walked[i].face, same);
    }
    i = j;
  }
  return adj;
}

// Component of each face and its sign (+1 or -1), components numbered in the
// order of their first faces. An explicit stack: no recursion on user data.
struct Orientation {
  std::vector<std::uint32_t> component;
  std::vector<signed char> sign;
  std::uint32_t count = 0;
};

Orientation orient(const Adjacency& adj) {
  Orientation o;
  o.component.assign(adj.size(), 0);
  o.sign.assign(adj.size(), 0);
  std::vector<std::uint32_t> stack;
  for (std::size_t seed = 0; seed < adj.size(); ++seed) {
    if (o.sign[seed] != 0) continue;
    o.sign[seed] = 1;
    o.component[seed] = o.count;
    stack.push_back(static_cast<std::uint32_t>(seed));
    while (!stack.empty()) {
      const std::uint32_t f = stack.back();
      stack.pop_back();
      for (const auto& [g, same] : adj[f]) {
        if (o.sign[g] != 0) continue;  // a conflict (non-orientable) keeps the first sign
        o.sign[g] = static_cast<signed char>(same ? -o.sign[f] : o.sign[f]);
        o.component[g] = o.count;
        stack.push_back(g);
      }
    }
    ++o.count;
  }
  return o;
}

// Signs of the component volumes (each component given by its faces): -1 for
// a component inside an odd number of the others. A component can only lie
// inside another whose box holds its box.
std::vector<int> void_signs(const TopologyStore& store,
                            const std::vector<std::vector<FaceHandle>>& members) {
  const std::size_t count = members.size();
  std::vector<std::optional<SolidRayCast>> casts(count);
  for (std::size_t c = 0; c < count; ++c) casts[c].emplace(store, members[c]);
  std::vector<int> signs(count, 1);
  CancelPoll poll(4096);
  for (std::size_t c = 0; c < count; ++c) {
    const std::vector<VertexHandle> probe = Face::vertices(store, members[c].front());
    if (probe.empty()) continue;
    const Point3 p = Vertex::point(store, probe.front());
    const Point3 lo = casts[c]->lower();
    const Point3 hi = casts[c]->upper();
    int inside = 0;
    for (std::size_t d = 0; d < count; ++d) {
      poll.tick();
      if (d == c) continue;
      const Point3 dlo = casts[d]->lower();
      const Point3 dhi = casts[d]->upper();
      const bool boxed = dlo.x <= lo.x && dlo.y <= lo.y && dlo.z <= lo.z && hi.x <= dhi.x &&
                         hi.y <= dhi.y && hi.z <= dhi.z;
      if (boxed && casts[d]->inside(p)) ++inside;
    }
    if (inside % 2 == 1) signs[c] = -1;
  }
  return signs;
}

// The first vertex of the first face that has one (the origin for none): the
// point the volume and the centre are taken about. Offsets from a point of
// the shell stay as small as the shell, so the sums keep their digits
// wherever it lies; a closed shell's volume does not depend on the point.
Point3 reference_point(const TopologyStore& store, const std::vector<FaceHandle>& faces) {
  for (const FaceHandle& f : faces) {
    // The outer wire's walk start heads Face::vertices; reading it alone keeps
    // a face of many vertices (a cylinder's cap) from being listed just for it.
    const std::optional<VertexHandle> start =
        Wire::start_vertex(store, Face::external_boundary(store, f));
    if (start) return Vertex::point(store, *start);
    const std::vector<VertexHandle> vs = Face::vertices(store, f);
    if (!vs.empty()) return Vertex::point(store, vs.front());
  }
  return {0.0, 0.0, 0.0};
}

// The components of one shell: each one's faces, the divergence sum about a
// point of the shell (|acc / 3| is its volume) and its area-weighted centre.
// None for an open shell or one without faces.
struct Components {
  std::vector<std::vector<FaceHandle>> members;
  std::vector<double> acc;
  std::vector<Point3> centres;
};

Components components(const TopologyStore& store, ShellHandle shell) {
  Components out;
  if (!is_closed(store, shell)) return out;
  const std::vector<FaceHandle> fs = faces(store, shell);
  if (fs.empty()) return out;
  const std::size_t k = fs.size();
  CancelPoll poll(128);

  // (1) Geometry and boundary walks.
  std::vector<Point3> centres(k);
  for (std::size_t i = 0; i < k; ++i) {
    centres[i] = Face::center_of_mass(store, fs[i]);
    poll.tick();
  }
  std::vector<std::optional<Point3>> normals(k);
  std::vector<double> areas(k, 0.0);
  std::vector<Walked> walked;
  for (std::size_t i = 0; i < k; ++i) {
    poll.tick();
    normals[i] = Face::normal(store, fs[i]);
    if (normals[i]) areas[i] = Face::area(store, fs[i]);
    const std::vector<WireHandle> ws = Face::wires(store, fs[i]);
    for (std::size_t w = 0; w < ws.size(); ++w) {
      bool backwards = false;
      if (w > 0 && normals[i]) {
        const std::optional<Point3> hole = Wire::normal(store, ws[w]);
        backwards = hole && dot(*hole, *normals[i]) > 0.0;
      }
      for (const Wire::WalkEdge& e : Wire::walk(store, ws[w])) {
        if (e.start.index == e.end.index) continue;
        const bool lower_first = (e.start.index < e.end.index) != backwards;
        walked.push_back(
            {pair_key(e.start.index, e.end.index), static_cast<std::uint32_t>(i), lower_first});
      }
    }
  }

  // (2), (3) Components and their orientation.
  const Orientation o = orient(adjacency(std::move(walked), k));
  check_cancel();

  // (4) Signed divergence per component, about a point of the shell.
  const Point3 origin = reference_point(store, fs);
  out.acc.assign(o.count, 0.0);
  std::vector<Point3> moments(o.count, Point3{0.0, 0.0, 0.0});
  std::vector<double> weights(o.count, 0.0);
  for (std::size_t i = 0; i < k; ++i) {
    if (!normals[i]) continue;
    const Point3& n = *normals[i];
    const Point3 c = centres[i] - origin;
    double s = (n.x * c.x + n.y * c.y) + n.z * c.z;
    if (o.sign[i] < 0) s = -s;
    const std::uint32_t at = o.component[i];
    out.acc[at] = out.acc[at] + s * areas[i];
    moments[at] = {moments[at].x + areas[i] * c.x, moments[at].y + areas[i] * c.y,
                   moments[at].z + areas[i] * c.z};
    weights[at] += areas[i];
  }
  out.centres.reserve(o.count);
  for (std::uint32_t c = 0; c < o.count; ++c) {
    const double w = weights[c] > tol::kDegenerate ? weights[c] : 1.0;
    out.centres.push_back(Point3{moments[c].x / w, moments[c].y / w, moments[c].z / w} + origin);
  }
  out.members.resize(o.count);
  for (std::size_t i = 0; i < k; ++i) out.members[o.component[i]].push_back(fs[i]);
  return out;
}

}  // namespace

double area(const TopologyStore& store, ShellHandle shell) {
  double sum = -0.0;
  CancelPoll poll(256);
  for (const FaceHandle& f : faces(store, shell)) {
    sum += Face::area(store, f);
    poll.tick();
  }
  return sum;
}

std::vector<NestedComponent> nested_components(const TopologyStore& store,
                                               const std::vector<ShellHandle>& shells) {
  std::vector<Components> parts;
  parts.reserve(shells.size());
  std::vector<std::vector<FaceHandle>> members;  // every component of every shell, in order
  for (const ShellHandle& s : shells) {
    parts.push_back(components(store, s));
    for (std::vector<FaceHandle>& m : parts.back().members) members.push_back(std::move(m));
  }
  // (5) Voids count negative; a lone component needs no casts.
  const std::vector<int> signs =
      members.size() < 2 ? std::vector<int>(members.size(), 1) : void_signs(store, members);
  std::vector<NestedComponent> out;
  out.reserve(members.size());
  for (std::size_t p = 0; p < parts.size(); ++p) {
    for (std::size_t c = 0; c < parts[p].acc.size(); ++c) {
      const double v = std::fabs(parts[p].acc[c] / 3.0);
      out.push_back(
          {static_cast<std::uint32_t>(p), signs[out.size()] < 0 ? -v : v, parts[p].centres[c]});
    }
  }
  return out;
}

double volume(const TopologyStore& store, ShellHandle shell) {
  double total = 0.0;
  for (const NestedComponent& c : nested_components(store, {shell})) total += c.volume;
  return total;
}

Point3 center_of_mass(const TopologyStore& store, ShellHandle shell) {
  const std::vector<FaceHandle> fs = faces(store, shell);
  const Point3 origin = reference_point(store, fs);
  double total = 0.0;
  Point3 sum{0.0, 0.0, 0.0};
  // How far the face centres reach from the shell's point: a small shell's
  // area is weighed against its own size (tol::degenerate_area).
  double reach = 0.0;
  CancelPoll poll(256);
  for (const FaceHandle& f : fs) {
    const double a = Face::area(store, f);
    const Point3 c = Face::center_of_mass(store, f) - origin;
    total += a;
    sum = {sum.x + a * c.x, sum.y + a * c.y, sum.z + a * c.z};
    reach = std::fmax(reach, std::fmax(std::fabs(c.x), std::fmax(std::fabs(c.y), std::fabs(c.z))));
    poll.tick();
  }
  if (!(total > tol::degenerate_area(reach))) return {0.0, 0.0, 0.0};
  return Point3{sum.x / total, sum.y / total, sum.z / total} + origin;
}

}  // namespace quorvelid::Shell
