#include "mesh/seams.h"

#include <tsl/robin_map.h>
#include <tsl/robin_set.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/cancel.h"
#include "base/hash.h"

namespace quorvelid::MeshSeams {

namespace {

using Corners = std::array<std::uint32_t, 3>;
using EdgeUses = tsl::robin_map<std::uint64_t, std::uint32_t, Mix64Hash>;

// A flip frees one edge and takes one that was free, so it never undoes
// another; a later pass finds the flips an earlier one unblocked (a quad
// whose other diagonal another face gave up), which is rare.
constexpr int kPasses = 4;
// A face still crowded after the flips is cut afresh when its ring has at
// most this many corners: the search over its triangulations is cubic in
// them, and the faces folded within the merge step are small.
constexpr std::size_t kRecutCorners = 64;

// A slot a fresh cut left over (its face has fewer triangles now): removed
// once every face is cut.
constexpr Corners kGone{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};

bool null(const Corners& p) noexcept { return p[0] == p[1] || p[1] == p[2] || p[2] == p[0]; }

Corners positions(const Corners& c, const MeshWeld::Welded& w) noexcept {
  return {w.id[c[0]], w.id[c[1]], w.id[c[2]]};
}

// How many triangles of the mesh use each edge, by its two positions; null
// triangles (two corners at one position) have no edge of their own.
EdgeUses count_uses(const TriangleMesh& mesh, const MeshWeld::Welded& w, CancelPoll& poll) {
  EdgeUses uses;
  uses.reserve(mesh.triangles.size() * 3 / 2 + 1);
  for (const Corners& c : mesh.triangles) {
    poll.tick();
    const Corners p = positions(c, w);
    if (null(p)) continue;
    for (std::size_t k = 0; k < 3; ++k) ++uses[pair_key(p[k], p[(k + 1) % 3])];
  }
  return uses;
}

std::uint32_t count(const EdgeUses& uses, std::uint32_t a, std::uint32_t b) {
  const auto it = uses.find(pair_key(a, b));
  return it == uses.end() ? 0 : it->second;
}

// Whether some diagonal of the face (a step its triangles walk both ways) is
// used more than twice, or some triangle of it is null (two corners at one
// position: the face is to be cut into loops there). A side used more than
// twice (sheets touching along it) is no business of the face's triangles:
// such a face is left as it is.
bool crowded(const TriangleMesh& mesh, const MeshWeld::Welded& w, const EdgeUses& uses,
             std::size_t first, std::size_t last) {
  std::vector<std::array<std::uint32_t, 2>> busy;
  for (std::size_t t = first; t < last; ++t) {
    const Corners& c = mesh.triangles[t];
    if (null(positions(c, w))) return true;
    for (std::size_t k = 0; k < 3; ++k) {
      const std::uint32_t a = c[k], b = c[(k + 1) % 3];
      if (count(uses, w.id[a], w.id[b]) > 2) busy.push_back({a, b});
    }
  }
  if (busy.empty()) return false;
  tsl::robin_set<std::uint64_t, Mix64Hash> steps;
  for (std::size_t t = first; t < last; ++t) {
    const Corners& c = mesh.triangles[t];
    for (std::size_t k = 0; k < 3; ++k) steps.insert(step_key(c[k], c[(k + 1) % 3]));
  }
  return std::any_of(busy.begin(), busy.end(), [&](const std::array<std::uint32_t, 2>& e) {
    return steps.count(step_key(e[1], e[0])) != 0;
  });
}

// The triangles of one face, [first, last), and the flips of its diagonals.
// Within a face the corners are distinct mesh vertices, so the face's own
// steps are keyed by vertex and the mesh's uses by position.
class FaceFlips {
 public:
  FaceFlips(TriangleMesh& mesh, const MeshWeld::Welded& w, EdgeUses& uses, std::size_t first,
            std::size_t last)
      : mesh_(mesh), w_(w), uses_(uses) {
    side_.reserve(3 * (last - first));
    for (std::size_t t = first; t < last; ++t) enter(t, true);
  }

  // Parts the diagonal from corner e of triangle t to the next, when the
  // mesh uses it more than twice: by its own flip, or else by a flip of one
  // of the other sides of its quadrilateral first (the two triangles across
  // the diagonal then change, and the other diagonal with them). Whether the
  // diagonal was parted.
  bool part(std::size_t t, std::size_t e) {
    const std::optional<Quad> q = quad(t, e);
    if (!q || count(uses_, w_.id[q->a], w_.id[q->b]) <= 2) return false;
    if (flip(*q)) return true;
    const std::array<std::array<std::uint32_t, 2>, 4> sides{
        {{q->c, q->a}, {q->b, q->c}, {q->a, q->d}, {q->d, q->b}}};
    for (const auto& [x, y] : sides) {
      const auto it = side_.find(step_key(x, y));
      if (it == side_.end()) continue;
      const std::size_t u = it->second;
      const std::optional<Quad> first = quad(u, corner_of(u, x));
      if (!first || !flip(*first)) continue;
      const auto again = side_.find(step_key(q->a, q->b));
      if (again != side_.end()) {
        const std::size_t v = again->second;
        const std::optional<Quad> second = quad(v, corner_of(v, q->a));
        if (second && flip(*second)) return true;
      }
      undo(*first);
    }
    return false;
  }

 private:
  // Triangles t = (a, b, c) and j = (b, a, d) across the diagonal a b, with
  // their corners as they stood.
  struct Quad {
    std::size_t t, j;
    std::uint32_t a, b, c, d;
    Corners was_t, was_j;
  };

  std::size_t corner_of(std::size_t t, std::uint32_t v) const {
    const Corners& c = mesh_.triangles[t];
    return c[0] == v ? 0 : c[1] == v ? 1 : 2;
  }

  std::optional<Quad> quad(std::size_t t, std::size_t e) const {
    const Corners& tri = mesh_.triangles[t];
    if (null(positions(tri, w_))) return std::nullopt;
    const std::uint32_t a = tri[e];
    const std::uint32_t b = tri[(e + 1) % 3];
    // A side of the face has no triangle across it in the face: another
    // face's triangles meet it, and only their diagonals can move.
    const auto across = side_.find(step_key(b, a));
    if (across == side_.end()) return std::nullopt;
    const std::size_t j = across->second;
    const Corners& other = mesh_.triangles[j];
    if (null(positions(other, w_))) return std::nullopt;
    std::uint32_t d = other[0];
    for (const std::uint32_t v : other) {
      if (v != a && v != b) d = v;
    }
    return Quad{t, j, a, b, tri[(e + 2) % 3], d, tri, other};
  }

  // (a, b, c) and (b, a, d) become (c, a, d) and (d, b, c), each keeping its
  // sides of the quadrilateral walked the same way, when c d joins two
  // positions no triangle of the mesh joins yet.
  bool flip(const Quad& q) {
    if (w_.id[q.c] == w_.id[q.d] || count(uses_, w_.id[q.c], w_.id[q.d]) != 0) return false;
    set(q, {q.c, q.a, q.d}, {q.d, q.b, q.c});
    uses_[pair_key(w_.id[q.a], w_.id[q.b])] -= 2;
    uses_[pair_key(w_.id[q.c], w_.id[q.d])] = 2;
    return true;
  }

  void undo(const Quad& q) {
    set(q, q.was_t, q.was_j);
    uses_[pair_key(w_.id[q.c], w_.id[q.d])] -= 2;
    uses_[pair_key(w_.id[q.a], w_.id[q.b])] += 2;
  }

  void set(const Quad& q, const Corners& t, const Corners& j) {
    enter(q.t, false);
    enter(q.j, false);
    mesh_.triangles[q.t] = t;
    mesh_.triangles[q.j] = j;
    enter(q.t, true);
    enter(q.j, true);
  }

  void enter(std::size_t t, bool add) {
    const Corners& c = mesh_.triangles[t];
    for (std::size_t e = 0; e < 3; ++e) {
      const std::uint64_t key = step_key(c[e], c[(e + 1) % 3]);
      if (add) {
        side_[key] = t;
      } else {
        side_.erase(key);
      }
    }
  }

  TriangleMesh& mesh_;
  const MeshWeld::Welded& w_;
  EdgeUses& uses_;
  tsl::robin_map<std::uint64_t, std::size_t, Mix64Hash> side_;
};

// The face's sides as one ring of mesh vertices, each side walked as its
// triangles walk it, when they cut a polygon without holes: every corner
// leaves by exactly one side and the ring has two corners more than the face
// has triangles.
std::optional<std::vector<std::uint32_t>> ring_of(const TriangleMesh& mesh, std::size_t first,
                                                  std::size_t last) {
  tsl::robin_map<std::uint64_t, std::uint32_t, Mix64Hash> steps;
  for (std::size_t t = first; t < last; ++t) {
    const Corners& c = mesh.triangles[t];
    for (std::size_t e = 0; e < 3; ++e) ++steps[step_key(c[e], c[(e + 1) % 3])];
  }
  tsl::robin_map<std::uint32_t, std::uint32_t> next;
  for (const auto& [key, n] : steps) {
    const auto a = static_cast<std::uint32_t>(key >> 32);
    const auto b = static_cast<std::uint32_t>(key);
    if (steps.count(step_key(b, a)) != 0) continue;
    if (n != 1 || !next.try_emplace(a, b).second) return std::nullopt;
  }
  const std::size_t m = (last - first) + 2;
  if (next.size() != m) return std::nullopt;
  std::vector<std::uint32_t> ring{mesh.triangles[first][0]};
  while (ring.size() <= m) {
    const auto it = next.find(ring.back());
    if (it == next.end()) return std::nullopt;
    if (it->second == ring.front()) break;
    ring.push_back(it->second);
  }
  if (ring.size() != m) return std::nullopt;
  return ring;
}

// The triangulation of the ring (positions at[k] of its corners) whose
// thinnest triangle turns most about n, among those whose every chord (i, j)
// is joinable: as ring index triples, or none when no triangulation has only
// joinable chords. best[i m + j] is the largest thinnest turn over the
// triangulations of the corners i..j closed by the chord j i, choice the
// corner k its triangle takes (m where there is none); the ring's own sides
// are always joinable.
template <typename Joinable>
std::optional<std::vector<std::array<std::size_t, 3>>> best_cut(const std::vector<Point3>& at,
                                                                Point3 n, Joinable joinable,
                                                                CancelPoll& poll) {
  const std::size_t m = at.size();
  std::vector<double> best(m * m, 0.0);
  std::vector<std::size_t> choice(m * m, m);
  for (std::size_t len = 2; len < m; ++len) {
    poll.tick(m);
    for (std::size_t i = 0; i + len < m; ++i) {
      const std::size_t j = i + len;
      if (len + 1 < m && !joinable(i, j)) continue;
      for (std::size_t k = i + 1; k < j; ++k) {
        const bool left = k > i + 1, right = j > k + 1;
        if ((left && choice[i * m + k] == m) || (right && choice[k * m + j] == m)) continue;
        double turn = dot(triangle_cross(at[i], at[k], at[j]), n);
        if (left) turn = std::fmin(turn, best[i * m + k]);
        if (right) turn = std::fmin(turn, best[k * m + j]);
        if (choice[i * m + j] == m || turn > best[i * m + j]) {
          best[i * m + j] = turn;
          choice[i * m + j] = k;
        }
      }
    }
  }
  if (choice[m - 1] == m) return std::nullopt;
  std::vector<std::array<std::size_t, 3>> out;
  std::vector<std::array<std::size_t, 2>> chords{{0, m - 1}};
  while (!chords.empty()) {
    const auto [i, j] = chords.back();
    chords.pop_back();
    const std::size_t k = choice[i * m + j];
    out.push_back({i, k, j});
    if (k > i + 1) chords.push_back({i, k});
    if (j > k + 1) chords.push_back({k, j});
  }
  return out;
}

// Adds step (+1 or -1) to the uses of every edge of the triangles [first, last).
void tally(const TriangleMesh& mesh, const MeshWeld::Welded& w, EdgeUses& uses, std::size_t first,
           std::size_t last, int step) {
  for (std::size_t t = first; t < last; ++t) {
    const Corners p = positions(mesh.triangles[t], w);
    if (null(p)) continue;
    for (std::size_t k = 0; k < 3; ++k) {
      std::uint32_t& u = uses[pair_key(p[k], p[(k + 1) % 3])];
      u = step > 0 ? u + 1 : u - 1;
    }
  }
}

// The ring cut into loops at the positions it passes twice (two corners of
// the face at one position: a weld merged a point of the face into another of
// its corners but left both): each loop lists each position once, walked as
// the ring walks it, and closes where the ring comes back to its first
// position. A loop of fewer than 3 corners (a spike out and back, a side
// between the two corners at one position) bounds nothing.
std::vector<std::vector<std::uint32_t>> loops_of(const std::vector<std::uint32_t>& ring,
                                                 const MeshWeld::Welded& w) {
  std::vector<std::vector<std::uint32_t>> out;
  std::vector<std::uint32_t> open;
  tsl::robin_map<std::uint32_t, std::size_t> where;  // position -> its entry in open
  for (const std::uint32_t v : ring) {
    const auto it = where.find(w.id[v]);
    if (it != where.end()) {
      const std::size_t s = it->second;
      out.emplace_back(open.begin() + static_cast<std::ptrdiff_t>(s), open.end());
      for (std::size_t k = s; k < open.size(); ++k) where.erase(w.id[open[k]]);
      open.resize(s);
    }
    where[w.id[v]] = open.size();
    open.push_back(v);
  }
  out.push_back(std::move(open));
  return out;
}

// A new mesh vertex at the mean of the loop's positions, appended (with its
// position number) to the mesh and to w, or none when the mean is not finite
// or falls on a position of the mesh (its spokes would be no new edges).
std::optional<std::uint32_t> centre_of(TriangleMesh& mesh, MeshWeld::Welded& w,
                                       const std::vector<std::uint32_t>& loop, CancelPoll& poll) {
  // Mesh indices and position numbers are 32-bit, 0xFFFFFFFF none.
  if (mesh.vertices.size() >= 0xFFFFFFFFu || w.positions >= 0xFFFFFFFFu) return std::nullopt;
  Point3 sum{0.0, 0.0, 0.0};
  for (const std::uint32_t v : loop) sum = sum + mesh.vertices[v];
  const Point3 c = sum * (1.0 / static_cast<double>(loop.size()));
  if (!(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z))) return std::nullopt;
  for (const Point3& p : mesh.vertices) {
    poll.tick();
    if (p.x == c.x && p.y == c.y && p.z == c.z) return std::nullopt;
  }
  mesh.vertices.push_back(c);
  w.id.push_back(w.positions++);
  return static_cast<std::uint32_t>(mesh.vertices.size() - 1);
}

// The triangles of one loop: the cut whose diagonals join positions no other
// triangle of the mesh joins and whose thinnest triangle turns most about n
// (best_cut, on loops of up to kRecutCorners corners), else a fan from a new
// corner at the loop's centre, every spoke an edge of this face alone.
std::optional<std::vector<Corners>> cut_loop(TriangleMesh& mesh, MeshWeld::Welded& w,
                                             const EdgeUses& uses,
                                             const std::vector<std::uint32_t>& loop, Point3 n,
                                             CancelPoll& poll) {
  std::vector<Corners> out;
  const std::size_t m = loop.size();
  if (m <= kRecutCorners) {
    std::vector<Point3> at;
    at.reserve(m);
    for (const std::uint32_t v : loop) at.push_back(mesh.vertices[v]);
    const auto joinable = [&](std::size_t i, std::size_t j) {
      return count(uses, w.id[loop[i]], w.id[loop[j]]) == 0;
    };
    const auto cut = best_cut(at, n, joinable, poll);
    if (cut) {
      for (const auto& [i, k, j] : *cut) out.push_back({loop[i], loop[k], loop[j]});
      return out;
    }
  }
  const std::optional<std::uint32_t> c = centre_of(mesh, w, loop, poll);
  if (!c) return std::nullopt;
  for (std::size_t k = 0; k < m; ++k) out.push_back({*c, loop[k], loop[(k + 1) % m]});
  return out;
}

// Cuts the face afresh, loop by loop (loops_of, cut_loop), when its triangles
// cut a ring without holes; its triangles are then those of its loops: the
// first in its own slots [first, last), more appended at the end of the mesh,
// slots left over marked gone. Whether the face was cut; it is left as it was
// when some loop could not be.
bool recut_face(TriangleMesh& mesh, MeshWeld::Welded& w, EdgeUses& uses, std::size_t first,
                std::size_t last, CancelPoll& poll) {
  const std::optional<std::vector<std::uint32_t>> ring = ring_of(mesh, first, last);
  if (!ring) return false;
  Point3 n{0.0, 0.0, 0.0};
  for (std::size_t t = first; t < last; ++t) {
    const Corners& c = mesh.triangles[t];
    n = n + triangle_cross(mesh.vertices[c[0]], mesh.vertices[c[1]], mesh.vertices[c[2]]);
  }
  tally(mesh, w, uses, first, last, -1);
  const std::size_t vertices = mesh.vertices.size();
  std::vector<Corners> cut;
  for (const std::vector<std::uint32_t>& loop : loops_of(*ring, w)) {
    if (loop.size() < 3) continue;
    const std::optional<std::vector<Corners>> part = cut_loop(mesh, w, uses, loop, n, poll);
    if (!part) {
      w.positions -= static_cast<std::uint32_t>(mesh.vertices.size() - vertices);
      mesh.vertices.resize(vertices);
      w.id.resize(vertices);
      tally(mesh, w, uses, first, last, +1);
      return false;
    }
    cut.insert(cut.end(), part->begin(), part->end());
  }
  const std::size_t appended = mesh.triangles.size();
  for (std::size_t k = 0; k < cut.size(); ++k) {
    if (first + k < last) {
      mesh.triangles[first + k] = cut[k];
    } else {
      mesh.triangles.push_back(cut[k]);
    }
  }
  for (std::size_t t = first + cut.size(); t < last; ++t) mesh.triangles[t] = kGone;
  tally(mesh, w, uses, first, std::min(last, first + cut.size()), +1);
  tally(mesh, w, uses, appended, mesh.triangles.size(), +1);
  return true;
}

// The flips of the face's triangles [first, last); whether any was made.
bool flip_face(TriangleMesh& mesh, const MeshWeld::Welded& w, EdgeUses& uses, std::size_t first,
               std::size_t last) {
  FaceFlips flips(mesh, w, uses, first, last);
  bool flipped = false;
  for (std::size_t t = first; t < last; ++t) {
    for (std::size_t e = 0; e < 3; ++e) flipped = flips.part(t, e) || flipped;
  }
  return flipped;
}

}  // namespace

void part_diagonals(TriangleMesh& mesh, MeshWeld::Welded& w,
                    const std::vector<std::size_t>& face_start) {
  CancelPoll poll;
  EdgeUses uses = count_uses(mesh, w, poll);
  std::vector<std::size_t> faces;
  for (std::size_t f = 0; f + 1 < face_start.size(); ++f) {
    poll.tick(face_start[f + 1] - face_start[f] + 1);
    if (crowded(mesh, w, uses, face_start[f], face_start[f + 1])) faces.push_back(f);
  }
  for (int pass = 0; pass < kPasses; ++pass) {
    bool flipped = false;
    for (const std::size_t f : faces) {
      poll.tick(face_start[f + 1] - face_start[f] + 1);
      flipped = flip_face(mesh, w, uses, face_start[f], face_start[f + 1]) || flipped;
    }
    if (!flipped) break;
  }
  for (const std::size_t f : faces) {
    const std::size_t first = face_start[f], last = face_start[f + 1];
    if (crowded(mesh, w, uses, first, last)) recut_face(mesh, w, uses, first, last, poll);
  }
  mesh.triangles.erase(std::remove(mesh.triangles.begin(), mesh.triangles.end(), kGone),
                       mesh.triangles.end());
}

}  // namespace quorvelid::MeshSeams
