#include "mesh/seams.h"

#include <tsl/robin_map.h>

#include <array>
#include <cstdint>
#include <optional>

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

// Whether some edge of the face's triangles is used more than twice.
bool crowded(const TriangleMesh& mesh, const MeshWeld::Welded& w, const EdgeUses& uses,
             std::size_t first, std::size_t last) {
  for (std::size_t t = first; t < last; ++t) {
    const Corners p = positions(mesh.triangles[t], w);
    if (null(p)) continue;
    for (std::size_t k = 0; k < 3; ++k) {
      if (count(uses, p[k], p[(k + 1) % 3]) > 2) return true;
    }
  }
  return false;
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

void part_diagonals(TriangleMesh& mesh, const MeshWeld::Welded& w,
                    const std::vector<std::size_t>& face_start) {
  CancelPoll poll;
  EdgeUses uses = count_uses(mesh, w, poll);
  bool any = false;
  for (const auto& [key, n] : uses) any = any || n > 2;
  if (!any) return;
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
}

}  // namespace quorvelid::MeshSeams
