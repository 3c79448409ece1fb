#include "boolean/weld_bridges.h"

#include <utility>

namespace quorvelid::Boolean::weld_detail {

namespace {

constexpr std::uint32_t kNone = UINT32_MAX;

// A piece has area of its own when its vector area, read along the ring's,
// exceeds this fraction of the ring's squared: the pieces of a cut polygon hold
// shares of its area far above it, while a piece that is only a run of
// vertices back and forth along the cut line holds rounding.
constexpr double kPieceShare = 1e-9;

// s + b, adding the rounding of the addition to err (exact with no contraction).
double two_sum(double s, double b, double& err) {
  const double t = s + b;
  const double bb = t - s;
  err += (s - (t - bb)) + (b - bb);
  return t;
}

// A vector sum that carries the rounding of its additions: a piece's area is
// its ring's less the areas split off it, and a small piece left at the end of
// many splits must read its own area, not the rounding of the others'.
struct Sum {
  Point3 hi{0.0, 0.0, 0.0};
  Point3 lo{0.0, 0.0, 0.0};

  void add(Point3 v) {
    hi.x = two_sum(hi.x, v.x, lo.x);
    hi.y = two_sum(hi.y, v.y, lo.y);
    hi.z = two_sum(hi.z, v.z, lo.z);
  }
  void subtract(Point3 v) { add(Point3{0.0, 0.0, 0.0} - v); }
  void subtract(const Sum& s) {
    subtract(s.hi);
    subtract(s.lo);
  }
  [[nodiscard]] Point3 value() const { return hi + lo; }
};

// One ring with bridges, split piece by piece. The ring's entries stay where
// they are; each piece is a cycle of them (next / prev), and each entry keeps
// the step it had in the ring: cutting at a bridge u -> v ... v -> u drops its
// two steps and closes each piece onto the vertex the dropped step reached.
// So a piece's area is the sum of its entries' steps, found once.
class RingPieces {
 public:
  RingPieces(const std::vector<Point3>& positions, const std::vector<std::uint32_t>& ring,
             const std::vector<std::uint32_t>& partner)
      : ring_(ring), partner_(partner) {
    const auto m = static_cast<std::uint32_t>(ring.size());
    const Point3 o = positions[ring[0]];
    step_.resize(m);
    next_.resize(m);
    prev_.resize(m);
    piece_.assign(m, 0);
    settled_.assign(m, 0);
    for (std::uint32_t x = 0; x < m; ++x) {
      const Point3 p = positions[ring[x]];
      const Point3 q = positions[ring[x + 1 == m ? 0 : x + 1]];
      // About o, as (p - o) x (q - p): the same sum round a closed piece as
      // (p - o) x (q - o), with far less rounding on short steps far from o.
      step_[x] = cross(p - o, q - p);
      next_[x] = x + 1 == m ? 0 : x + 1;
      prev_[x] = x == 0 ? m - 1 : x - 1;
    }
  }

  // Appends the pieces in the order and rotation the splits leave them: a
  // piece is split at its first bridge (from its first entry) that parts it
  // into two winding its way with area of their own; the piece round from the
  // bridge back to it comes out (split further) before the one inside.
  // True when the ring was split.
  bool split(std::vector<std::vector<std::uint32_t>>& out, Sources& out_source, CancelPoll& poll) {
    Piece root{0, 0, {}};
    for (const Point3& s : step_) root.whole.add(s);
    std::vector<Piece> work{root};
    std::uint32_t pieces = 1;
    bool any = false;
    while (!work.empty()) {
      const Piece piece = work.back();
      work.pop_back();
      if (split_once(piece, pieces, work, poll)) {
        any = true;
        continue;
      }
      std::vector<std::uint32_t> entries;
      std::uint32_t x = piece.first;
      do {
        entries.push_back(ring_[x]);
        x = next_[x];
      } while (x != piece.first);
      poll.tick(entries.size());
      out.push_back(std::move(entries));
      // Pieces of a bridged ring are not joined again across its bridge.
      out_source.push_back(kNoSource);
    }
    return any;
  }

 private:
  struct Piece {
    std::uint32_t first;
    std::uint32_t id;
    Sum whole;
  };

  // Splits the piece at its first bridge that parts it, pushing the piece
  // inside the bridge, then the one round from it (taken next); false when no
  // bridge parts it. A bridge that does not part a piece parts none of the
  // pieces split from it later (its partner gone to another piece, a side of
  // under 3 entries, or a side winding against the piece or holding no more
  // than rounding), up to the rounding of that last test: it is settled and
  // never measured again, so a face with many holes joined to it costs one
  // pass, not one per hole.
  bool split_once(const Piece& piece, std::uint32_t& pieces, std::vector<Piece>& work,
                  CancelPoll& poll) {
    const Point3 whole = piece.whole.value();
    const double floor = kPieceShare * dot(whole, whole);
    std::uint32_t i = piece.first;
    do {
      const std::uint32_t j = partner_[i];
      poll.tick();
      if (j == kNone || settled_[i] != 0) {
        i = next_[i];
        continue;
      }
      if (piece_[j] != piece.id) {
        settle(i, j);
        i = next_[i];
        continue;
      }
      // The piece after the step i runs to the step j back; the other from
      // there round to i. Walk both at once until one closes: the cost is the
      // smaller's, and the other's area is the rest of the piece's.
      std::uint32_t a = next_[i];
      std::uint32_t b = next_[j];
      bool a_closed = a == j;
      bool b_closed = b == i;
      std::uint32_t walked = 0;
      Sum area_a;
      Sum area_b;
      while (!a_closed && !b_closed) {
        area_a.add(step_[a]);
        a = next_[a];
        a_closed = a == j;
        area_b.add(step_[b]);
        b = next_[b];
        b_closed = b == i;
        ++walked;
      }
      poll.tick(2 * std::uint64_t{walked});
      // Both sides hold `walked` entries so far; the closed one no more.
      const bool a_small = a_closed;
      Sum rest = piece.whole;
      rest.subtract(a_small ? area_a : area_b);
      rest.subtract(step_[i]);
      rest.subtract(step_[j]);
      (a_small ? area_b : area_a) = rest;
      if (walked < 3 || !(dot(area_a.value(), whole) > floor) ||
          !(dot(area_b.value(), whole) > floor)) {
        settle(i, j);
        i = next_[i];
        continue;
      }
      const std::uint32_t first_a = next_[i];
      const std::uint32_t first_b = next_[j];
      const std::uint32_t last_a = prev_[j];
      const std::uint32_t last_b = prev_[i];
      next_[last_a] = first_a;
      prev_[first_a] = last_a;
      next_[last_b] = first_b;
      prev_[first_b] = last_b;
      piece_[i] = kNone;
      piece_[j] = kNone;
      // The smaller piece takes a new id.
      const std::uint32_t fresh = pieces++;
      const std::uint32_t small = a_small ? first_a : first_b;
      std::uint32_t x = small;
      do {
        piece_[x] = fresh;
        x = next_[x];
      } while (x != small);
      poll.tick(walked);
      work.push_back(Piece{first_a, a_small ? fresh : piece.id, area_a});
      work.push_back(Piece{first_b, a_small ? piece.id : fresh, area_b});
      return true;
    } while (i != piece.first);
    return false;
  }

  void settle(std::uint32_t i, std::uint32_t j) {
    settled_[i] = 1;
    settled_[j] = 1;
  }

  const std::vector<std::uint32_t>& ring_;
  const std::vector<std::uint32_t>& partner_;
  std::vector<Point3> step_;         // twice the area each step adds about the first vertex
  std::vector<std::uint32_t> next_;  // the entries' cycles, one per piece
  std::vector<std::uint32_t> prev_;
  std::vector<std::uint32_t> piece_;   // per entry its piece's id (kNone once dropped)
  std::vector<std::uint8_t> settled_;  // per bridge step: parts no piece it is in
};

}  // namespace

bool split_bridges(const std::vector<Point3>& positions,
                   std::vector<std::vector<std::uint32_t>>& faces, Sources& source,
                   const std::vector<std::uint32_t>& numbers, std::uint32_t edge_count,
                   CancelPoll& poll) {
  // Per edge its walks and the one ring that walks it (kNone once two do).
  std::vector<std::uint32_t> count(edge_count, 0);
  std::vector<std::uint32_t> ring_of(edge_count, kNone);
  std::size_t h = 0;
  for (std::uint32_t f = 0; f < faces.size(); ++f) {
    poll.tick(faces[f].size());
    for (std::size_t i = 0; i < faces[f].size(); ++i) {
      const std::uint32_t e = numbers[h++];
      if (count[e]++ == 0) {
        ring_of[e] = f;
      } else if (ring_of[e] != f) {
        ring_of[e] = kNone;
      }
    }
  }
  // Per ring that walks a bridge, per step, the step back along its bridge
  // (kNone if none): the edge's first walk waits in `seen` for its second.
  std::vector<std::uint32_t> seen(edge_count, kNone);
  std::vector<std::vector<std::uint32_t>> partner(faces.size());
  bool bridged = false;
  h = 0;
  for (std::uint32_t f = 0; f < faces.size(); ++f) {
    const std::vector<std::uint32_t>& ring = faces[f];
    const std::size_t m = ring.size();
    for (std::size_t i = 0; i < m; ++i) {
      const std::uint32_t e = numbers[h++];
      if (count[e] != 2 || ring_of[e] != f || m >= kNone) continue;
      if (partner[f].empty()) partner[f].assign(m, kNone);
      bridged = true;
      if (seen[e] == kNone) {
        seen[e] = static_cast<std::uint32_t>(i);
        continue;
      }
      const std::uint32_t k = seen[e];
      const std::uint32_t u = ring[i];
      const std::uint32_t v = ring[i + 1 == m ? 0 : i + 1];
      // Walked back the other way, between two vertices.
      if (u == v || ring[k] != v || ring[k + 1 == m ? 0 : k + 1] != u) continue;
      partner[f][k] = static_cast<std::uint32_t>(i);
      partner[f][i] = k;
    }
  }
  if (!bridged) return false;
  std::vector<std::vector<std::uint32_t>> out;
  Sources out_source;
  out.reserve(faces.size());
  out_source.reserve(faces.size());
  bool any = false;
  for (std::uint32_t f = 0; f < faces.size(); ++f) {
    if (partner[f].empty()) {
      out.push_back(std::move(faces[f]));
      out_source.push_back(source[f]);
      continue;
    }
    RingPieces ring(positions, faces[f], partner[f]);
    if (ring.split(out, out_source, poll)) any = true;
  }
  faces = std::move(out);
  source = std::move(out_source);
  return any;
}

}  // namespace quorvelid::Boolean::weld_detail
