#include "boolean/weld_rejoin.h"

#include <tsl/robin_map.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "base/hash.h"
#include "base/tolerances.h"

namespace quorvelid::Boolean::weld_detail {

namespace {

constexpr std::uint32_t kNone = UINT32_MAX;

// Tests a face may take before it is left out of later regions: a face is
// refused only where a region would wrap round it or touch it at a corner,
// which a later neighbour seldom mends more than once or twice; the bound keeps
// a face of many neighbours from being read once per neighbour.
constexpr std::uint8_t kMaxTests = 8;

// The half-edges of the faces, numbered as `numbers` is (faces in order,
// entries in order), with their twins across joinable edges.
class HalfEdges {
 public:
  HalfEdges(const std::vector<std::vector<std::uint32_t>>& faces, const Sources& source,
            const std::vector<std::uint32_t>& numbers, std::uint32_t edge_count,
            std::size_t vertex_count, CancelPoll& poll)
      : faces_(faces), start_(faces.size() + 1, 0) {
    for (std::size_t f = 0; f < faces.size(); ++f) {
      poll.tick();
      start_[f + 1] = start_[f] + faces[f].size();
    }
    face_of_.resize(start_.back());
    for (std::size_t f = 0; f < faces.size(); ++f) {
      poll.tick(faces[f].size());
      for (std::size_t h = start_[f]; h != start_[f + 1]; ++h) {
        face_of_[h] = static_cast<std::uint32_t>(f);
      }
    }
    const std::vector<std::uint8_t> simple = simple_faces(vertex_count, poll);
    // The first two walks of every edge, and whether there were more.
    std::vector<std::uint32_t> first(edge_count, kNone);
    std::vector<std::uint32_t> second(edge_count, kNone);
    std::vector<std::uint8_t> walks(edge_count, 0);
    for (std::size_t h = 0; h < numbers.size(); ++h) {
      poll.tick();
      const std::uint32_t e = numbers[h];
      if (walks[e] == 0) first[e] = static_cast<std::uint32_t>(h);
      if (walks[e] == 1) second[e] = static_cast<std::uint32_t>(h);
      if (walks[e] < 3) ++walks[e];
    }
    twin_.assign(numbers.size(), kNone);
    for (std::uint32_t e = 0; e < edge_count; ++e) {
      poll.tick();
      if (walks[e] != 2) continue;
      const std::uint32_t a = first[e];
      const std::uint32_t b = second[e];
      const std::uint32_t fa = face_of_[a];
      const std::uint32_t fb = face_of_[b];
      if (fa == fb || source[fa] == kNoSource || source[fa] != source[fb]) continue;
      if (!simple[fa] || !simple[fb] || from(a) != to(b) || to(a) != from(b)) continue;
      twin_[a] = b;
      twin_[b] = a;
    }
  }

  [[nodiscard]] std::size_t begin(std::uint32_t f) const { return start_[f]; }
  [[nodiscard]] std::size_t end(std::uint32_t f) const { return start_[f + 1]; }
  [[nodiscard]] std::uint32_t face(std::size_t h) const { return face_of_[h]; }
  [[nodiscard]] std::uint32_t twin(std::size_t h) const { return twin_[h]; }
  [[nodiscard]] std::uint32_t from(std::size_t h) const {
    return faces_[face_of_[h]][h - start_[face_of_[h]]];
  }
  [[nodiscard]] std::uint32_t to(std::size_t h) const {
    const std::vector<std::uint32_t>& ring = faces_[face_of_[h]];
    const std::size_t i = h - start_[face_of_[h]] + 1;
    return ring[i == ring.size() ? 0 : i];
  }

 private:
  // Per face, 1 when no vertex comes twice in its ring.
  [[nodiscard]] std::vector<std::uint8_t> simple_faces(std::size_t vertex_count,
                                                       CancelPoll& poll) const {
    std::vector<std::uint8_t> simple(faces_.size(), 1);
    std::vector<std::uint32_t> seen(vertex_count, kNone);
    for (std::size_t f = 0; f < faces_.size(); ++f) {
      poll.tick(faces_[f].size());
      for (std::uint32_t v : faces_[f]) {
        if (seen[v] == f) simple[f] = 0;
        seen[v] = static_cast<std::uint32_t>(f);
      }
    }
    return simple;
  }

  const std::vector<std::vector<std::uint32_t>>& faces_;
  std::vector<std::size_t> start_;
  std::vector<std::uint32_t> face_of_;
  std::vector<std::uint32_t> twin_;
};

// One joined outline: its vertices and, per entry, the number of the edge it
// starts.
struct Outline {
  std::vector<std::uint32_t> ring;
  std::vector<std::uint32_t> numbers;
};

// The regions grown from each face in turn, and the outline of each region of
// more than one face.
class Regions {
 public:
  Regions(const std::vector<std::vector<std::uint32_t>>& faces, const HalfEdges& he,
          std::size_t vertex_count)
      : faces_(faces),
        he_(he),
        region_(faces.size(), kNone),
        outline_(faces.size(), kNone),
        tests_(faces.size(), 0),
        queued_(faces.size(), 0),
        mark_(vertex_count, kNone),
        out_of_(vertex_count, kNone) {}

  // Grows the region seeded by face r (not yet taken), and records its
  // outline when it took more than one face.
  void grow(std::uint32_t r, const std::vector<std::uint32_t>& numbers, CancelPoll& poll) {
    members_.clear();
    queue_.clear();
    take(r, r);
    for (std::size_t next = 0; next < queue_.size(); ++next) {
      const std::uint32_t g = queue_[next];
      queued_[g] = 0;
      if (region_[g] != kNone) continue;
      poll.tick(faces_[g].size());
      ++tests_[g];
      if (fits(g, r)) take(g, r);
    }
    if (members_.size() < 2) return;
    Outline o;
    if (!walk(r, numbers, o, poll)) return;
    outline_[r] = static_cast<std::uint32_t>(outlines_.size());
    outlines_.push_back(std::move(o));
  }

  [[nodiscard]] bool taken(std::uint32_t f) const { return region_[f] != kNone; }
  [[nodiscard]] bool joined() const { return !outlines_.empty(); }

  // The outline that replaces face f: its own region's when f seeds a joined
  // region; nullptr when f stays as it is. Sets `dropped` when f went into an
  // outline seeded before it.
  [[nodiscard]] Outline* outline_for(std::uint32_t f, bool& dropped) {
    dropped = false;
    const std::uint32_t r = region_[f];
    if (r == kNone || outline_[r] == kNone) return nullptr;
    if (r != f) {
      dropped = true;
      return nullptr;
    }
    return &outlines_[outline_[r]];
  }

 private:
  // True when half-edge h is shared with a face of region r.
  [[nodiscard]] bool inside(std::size_t h, std::uint32_t r) const {
    const std::uint32_t t = he_.twin(h);
    return t != kNone && region_[he_.face(t)] == r;
  }

  void take(std::uint32_t g, std::uint32_t r) {
    region_[g] = r;
    members_.push_back(g);
    for (std::uint32_t v : faces_[g]) mark_[v] = r;
    for (std::size_t h = he_.begin(g); h != he_.end(g); ++h) {
      const std::uint32_t t = he_.twin(h);
      if (t == kNone) continue;
      const std::uint32_t k = he_.face(t);
      if (region_[k] != kNone || queued_[k] || tests_[k] >= kMaxTests) continue;
      queued_[k] = 1;
      queue_.push_back(k);
    }
  }

  // True when face g shares with region r one run of its edges, not all of
  // them, and its other vertices are not r's.
  [[nodiscard]] bool fits(std::uint32_t g, std::uint32_t r) const {
    const std::size_t b = he_.begin(g);
    const std::size_t m = he_.end(g) - b;
    std::size_t shared = 0;
    std::size_t runs = 0;
    std::size_t run_start = 0;
    bool before = inside(b + m - 1, r);
    for (std::size_t i = 0; i < m; ++i) {
      const bool now = inside(b + i, r);
      if (now) ++shared;
      if (now && !before) {
        ++runs;
        run_start = i;
      }
      before = now;
    }
    if (runs != 1 || shared == m) return false;
    const std::vector<std::uint32_t>& ring = faces_[g];
    for (std::size_t j = shared + 1; j < m; ++j) {
      if (mark_[ring[(run_start + j) % m]] == r) return false;
    }
    return true;
  }

  // The outline of region r along its half-edges not shared inside it, from
  // the first such half-edge of face r. False when the walk does not come
  // round through every such half-edge once (then the faces stay apart).
  bool walk(std::uint32_t r, const std::vector<std::uint32_t>& numbers, Outline& o,
            CancelPoll& poll) {
    std::size_t boundary = 0;
    std::size_t first = kNone;
    for (std::uint32_t g : members_) {
      poll.tick(faces_[g].size());
      for (std::size_t h = he_.begin(g); h != he_.end(g); ++h) {
        if (inside(h, r)) continue;
        out_of_[he_.from(h)] = static_cast<std::uint32_t>(h);
        if (first == kNone) first = h;
        ++boundary;
      }
    }
    if (first == kNone) return false;
    std::size_t h = first;
    do {
      poll.tick();
      o.ring.push_back(he_.from(h));
      o.numbers.push_back(numbers[h]);
      const std::uint32_t v = he_.to(h);
      const std::uint32_t next = out_of_[v];
      if (next == kNone || region_[he_.face(next)] != r || inside(next, r) || he_.from(next) != v) {
        return false;
      }
      h = next;
    } while (h != first && o.ring.size() <= boundary);
    return h == first && o.ring.size() == boundary;
  }

  const std::vector<std::vector<std::uint32_t>>& faces_;
  const HalfEdges& he_;
  std::vector<std::uint32_t> region_;   // per face, its region's seed
  std::vector<std::uint32_t> outline_;  // per seed, its outline
  std::vector<std::uint8_t> tests_;
  std::vector<std::uint8_t> queued_;
  std::vector<std::uint32_t> mark_;    // per vertex, the last region that took it
  std::vector<std::uint32_t> out_of_;  // per vertex, its outgoing outline half-edge
  std::vector<std::uint32_t> members_;
  std::vector<std::uint32_t> queue_;
  std::vector<Outline> outlines_;
};

}  // namespace

bool rejoin_pieces(std::vector<std::vector<std::uint32_t>>& faces, const Sources& source,
                   std::vector<std::uint32_t>& numbers, std::uint32_t edge_count,
                   std::size_t vertex_count, CancelPoll& poll) {
  if (source.size() != faces.size() || faces.size() >= kNone || numbers.size() >= kNone) {
    return false;
  }
  const HalfEdges he(faces, source, numbers, edge_count, vertex_count, poll);
  Regions regions(faces, he, vertex_count);
  for (std::uint32_t f = 0; f < faces.size(); ++f) {
    poll.tick();
    if (regions.taken(f)) continue;
    bool any_twin = false;
    for (std::size_t h = he.begin(f); h != he.end(f) && !any_twin; ++h) {
      any_twin = he.twin(h) != kNone;
    }
    if (any_twin) regions.grow(f, numbers, poll);
  }
  if (!regions.joined()) return false;
  std::vector<std::vector<std::uint32_t>> out;
  std::vector<std::uint32_t> out_numbers;
  out.reserve(faces.size());
  out_numbers.reserve(numbers.size());
  for (std::uint32_t f = 0; f < faces.size(); ++f) {
    poll.tick(faces[f].size());
    bool dropped = false;
    Outline* o = regions.outline_for(f, dropped);
    if (dropped) continue;
    if (o != nullptr) {
      out.push_back(std::move(o->ring));
      out_numbers.insert(out_numbers.end(), o->numbers.begin(), o->numbers.end());
      continue;
    }
    out_numbers.insert(out_numbers.end(),
                       numbers.begin() + static_cast<std::ptrdiff_t>(he.begin(f)),
                       numbers.begin() + static_cast<std::ptrdiff_t>(he.end(f)));
    out.push_back(std::move(faces[f]));
  }
  faces = std::move(out);
  numbers = std::move(out_numbers);
  return true;
}

namespace {

// A seam vertex lies on its chord to within this fraction of the chord's
// length, or tol::kSeamRounding of the magnitude of its coordinates: cut
// points are computed on the cut edge, off it by rounding only. The crossings
// a plane cuts are off by the rounding of its offset, averaged over the points
// of its polygon: thousands of rounding steps of the coordinates on a ring of
// 48k points, where the sides a fine cylinder's cap is cut along are only 1e-4
// long.
constexpr double kSeamStraight = 1e-9;

// Per vertex the rings that use it (up to two) and where.
struct VertexUses {
  std::uint8_t count = 0;
  std::uint32_t face[2] = {kNone, kNone};
  std::uint32_t at[2] = {0, 0};
};

bool on_chord(Point3 a, Point3 m, Point3 b) {
  const Point3 chord = b - a;
  const double length2 = dot(chord, chord);
  if (!(length2 > 0.0)) return false;
  const double t = dot(m - a, chord) / length2;
  if (!(t > 0.0 && t < 1.0)) return false;
  const Point3 off = (m - a) - chord * t;
  double scale = 0.0;
  for (const Point3& p : {a, m, b}) {
    scale = std::fmax(scale, std::fmax(std::fabs(p.x), std::fmax(std::fabs(p.y), std::fabs(p.z))));
  }
  const double rounding = tol::kSeamRounding * scale;
  return dot(off, off) <= std::fmax(kSeamStraight * kSeamStraight * length2, rounding * rounding);
}

// Calls visit(p, q, begin, length) for each run of dropped vertices of `ring`
// between its kept vertices p and q, the run at ring[begin], ... (cyclic).
template <class Visit>
void for_each_dropped_run(const std::vector<std::uint32_t>& ring,
                          const std::vector<std::uint8_t>& drop, Visit&& visit) {
  const std::size_t n = ring.size();
  std::size_t first_kept = 0;
  while (first_kept < n && drop[ring[first_kept]] != 0) ++first_kept;
  if (first_kept == n) return;
  for (std::size_t k = 1; k <= n; ++k) {
    const std::size_t i = (first_kept + k) % n;
    if (drop[ring[i]] != 0) continue;
    std::size_t length = 0;
    std::size_t j = (i + n - 1) % n;
    while (drop[ring[j]] != 0) {
      ++length;
      j = (j + n - 1) % n;
    }
    if (length != 0) visit(ring[j], ring[i], (j + 1) % n, length);
  }
}

// Keeps the runs of seam vertices whose chord some ring walks already, or
// another seam's chord would also take: dropping them would leave that edge
// walked by four rings (two slivers a weld step wide along an edge of the
// faces beside them), where the vertices kept it walked twice. A run reads the
// same, reversed, in both rings of its seam, so keeping its vertices keeps it
// in both.
void keep_crowding_chords(const std::vector<std::vector<std::uint32_t>>& faces,
                          std::vector<std::uint8_t>& drop, CancelPoll& poll) {
  // Per chord the least vertex of the first run found to leave it, or kNone
  // once a different run, or a ring's edge, takes it too.
  tsl::robin_map<std::uint64_t, std::uint32_t, Mix64Hash> chords;
  // The ends of the chords: a ring's edge is looked up only when both its
  // ends are one, which few are.
  std::vector<std::uint8_t> chord_end(drop.size(), 0);
  const auto least_of = [](const std::vector<std::uint32_t>& ring, std::size_t begin,
                           std::size_t length) {
    std::uint32_t least = kNone;
    for (std::size_t k = 0; k < length; ++k) {
      least = std::min(least, ring[(begin + k) % ring.size()]);
    }
    return least;
  };
  for (const std::vector<std::uint32_t>& ring : faces) {
    poll.tick(ring.size());
    for_each_dropped_run(
        ring, drop, [&](std::uint32_t p, std::uint32_t q, std::size_t begin, std::size_t length) {
          const std::uint32_t least = p == q ? kNone : least_of(ring, begin, length);
          const auto [it, fresh] = chords.try_emplace(pair_key(p, q), least);
          if (!fresh && it->second != least) it.value() = kNone;
          chord_end[p] = chord_end[q] = 1;
        });
  }
  if (chords.empty()) return;
  for (const std::vector<std::uint32_t>& ring : faces) {
    poll.tick(ring.size());
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const std::uint32_t p = ring[i];
      const std::uint32_t q = ring[i + 1 == ring.size() ? 0 : i + 1];
      if (chord_end[p] == 0 || chord_end[q] == 0) continue;
      const auto it = chords.find(pair_key(p, q));
      if (it != chords.end()) it.value() = kNone;
    }
  }
  std::vector<std::uint32_t> keep;
  for (const std::vector<std::uint32_t>& ring : faces) {
    poll.tick(ring.size());
    for_each_dropped_run(
        ring, drop, [&](std::uint32_t p, std::uint32_t q, std::size_t begin, std::size_t length) {
          if (chords.find(pair_key(p, q))->second != kNone) return;
          for (std::size_t k = 0; k < length; ++k) keep.push_back(ring[(begin + k) % ring.size()]);
        });
  }
  for (std::uint32_t v : keep) drop[v] = 0;
}

}  // namespace

bool drop_seam_vertices(const std::vector<Point3>& positions,
                        const std::vector<std::optional<VertexHandle>>& existing,
                        std::vector<std::vector<std::uint32_t>>& faces, CancelPoll& poll) {
  std::vector<VertexUses> uses(positions.size());
  for (std::uint32_t f = 0; f < faces.size(); ++f) {
    poll.tick(faces[f].size());
    for (std::uint32_t i = 0; i < faces[f].size(); ++i) {
      VertexUses& u = uses[faces[f][i]];
      if (u.count < 2) {
        u.face[u.count] = f;
        u.at[u.count] = i;
      }
      if (u.count < 3) ++u.count;
    }
  }
  const auto at = [&](std::uint32_t f, std::size_t i) {
    const std::vector<std::uint32_t>& ring = faces[f];
    return ring[(i + ring.size()) % ring.size()];
  };
  std::vector<std::uint8_t> drop(positions.size(), 0);
  bool any = false;
  for (std::uint32_t m = 0; m < positions.size(); ++m) {
    poll.tick();
    const VertexUses& u = uses[m];
    if (u.count != 2 || u.face[0] == u.face[1] || existing[m]) continue;
    const std::uint32_t a = at(u.face[0], u.at[0] + faces[u.face[0]].size() - 1);
    const std::uint32_t b = at(u.face[0], u.at[0] + 1);
    if (a == b || at(u.face[1], u.at[1] + 1) != a ||
        at(u.face[1], u.at[1] + faces[u.face[1]].size() - 1) != b) {
      continue;
    }
    if (!on_chord(positions[a], positions[m], positions[b])) continue;
    drop[m] = 1;
    any = true;
  }
  if (!any) return false;
  // A ring left with fewer than 3 vertices keeps its seam vertices, and so
  // does the ring on the other side of each.
  for (const std::vector<std::uint32_t>& ring : faces) {
    poll.tick(ring.size());
    const auto kept =
        std::count_if(ring.begin(), ring.end(), [&](std::uint32_t v) { return drop[v] == 0; });
    if (kept >= 3) continue;
    for (std::uint32_t v : ring) drop[v] = 0;
  }
  keep_crowding_chords(faces, drop, poll);
  any = false;
  for (std::vector<std::uint32_t>& ring : faces) {
    poll.tick(ring.size());
    const std::size_t before = ring.size();
    ring.erase(
        std::remove_if(ring.begin(), ring.end(), [&](std::uint32_t v) { return drop[v] != 0; }),
        ring.end());
    any = any || ring.size() != before;
  }
  return any;
}

}  // namespace quorvelid::Boolean::weld_detail
