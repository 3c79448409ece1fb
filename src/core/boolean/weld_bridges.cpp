#include "boolean/weld_bridges.h"

#include <tsl/robin_map.h>

#include <utility>

#include "base/hash.h"

namespace quorvelid::Boolean::weld_detail {

namespace {

constexpr std::uint32_t kNone = UINT32_MAX;

// A piece has area of its own when its vector area, read along the ring's,
// exceeds this fraction of the ring's squared: the pieces of a cut polygon hold
// shares of its area far above it, while a piece that is only a run of
// vertices back and forth along the cut line holds rounding.
constexpr double kPieceShare = 1e-9;

std::uint64_t step_key(std::uint32_t from, std::uint32_t to) noexcept {
  return (std::uint64_t{from} << 32) | to;
}

// Twice the vector area of the `count` entries of the ring from `first` on
// (cyclically), closed back to the first, about o.
Point3 twice_area(const std::vector<Point3>& positions, const std::vector<std::uint32_t>& ring,
                  std::size_t first, std::size_t count, Point3 o) {
  Point3 s{0.0, 0.0, 0.0};
  const std::size_t m = ring.size();
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint32_t a = ring[(first + k) % m];
    const std::uint32_t b = ring[(first + (k + 1 == count ? 0 : k + 1)) % m];
    s = s + cross(positions[a] - o, positions[b] - o);
  }
  return s;
}

// The ring split at its first bridge whose two pieces both wind its way with
// area of their own, into `a` and `b`; false when no bridge splits it.
bool split_once(const std::vector<Point3>& positions, const std::vector<std::uint32_t>& ring,
                const tsl::robin_map<std::uint64_t, std::uint32_t, Mix64Hash>& bridges,
                std::vector<std::uint32_t>& a, std::vector<std::uint32_t>& b, CancelPoll& poll) {
  const std::size_t m = ring.size();
  tsl::robin_map<std::uint64_t, std::size_t, Mix64Hash> step_at;
  for (std::size_t i = 0; i < m; ++i) {
    const std::uint32_t u = ring[i];
    const std::uint32_t v = ring[i + 1 == m ? 0 : i + 1];
    if (bridges.count(pair_key(u, v)) != 0) step_at.emplace(step_key(u, v), i);
  }
  if (step_at.empty()) return false;
  const Point3 o = positions[ring[0]];
  const Point3 whole = twice_area(positions, ring, 0, m, o);
  const double floor = kPieceShare * dot(whole, whole);
  for (std::size_t i = 0; i < m; ++i) {
    const std::uint32_t u = ring[i];
    const std::uint32_t v = ring[i + 1 == m ? 0 : i + 1];
    const auto back = step_at.find(step_key(v, u));
    if (back == step_at.end() || step_at.count(step_key(u, v)) == 0) continue;
    poll.tick(m);
    const std::size_t j = back->second;
    // The piece after the step u -> v runs to the step back; the other from
    // there round to u. Each closes along an edge of the ring.
    const std::size_t first_a = (i + 1) % m;
    const std::size_t count_a = (j + m - first_a) % m;
    const std::size_t first_b = (j + 1) % m;
    const std::size_t count_b = (i + m - first_b) % m;
    if (count_a < 3 || count_b < 3) continue;
    if (!(dot(twice_area(positions, ring, first_a, count_a, o), whole) > floor)) continue;
    if (!(dot(twice_area(positions, ring, first_b, count_b, o), whole) > floor)) continue;
    a.clear();
    b.clear();
    for (std::size_t k = 0; k < count_a; ++k) a.push_back(ring[(first_a + k) % m]);
    for (std::size_t k = 0; k < count_b; ++k) b.push_back(ring[(first_b + k) % m]);
    return true;
  }
  return false;
}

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
  // The bridges by their ends' pair key, and the rings that walk one.
  tsl::robin_map<std::uint64_t, std::uint32_t, Mix64Hash> bridges;
  std::vector<std::uint8_t> bridged(faces.size(), 0);
  h = 0;
  for (std::uint32_t f = 0; f < faces.size(); ++f) {
    const std::vector<std::uint32_t>& ring = faces[f];
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const std::uint32_t e = numbers[h++];
      if (count[e] != 2 || ring_of[e] != f) continue;
      bridges.emplace(pair_key(ring[i], ring[i + 1 == ring.size() ? 0 : i + 1]), f);
      bridged[f] = 1;
    }
  }
  if (bridges.empty()) return false;
  std::vector<std::vector<std::uint32_t>> out;
  Sources out_source;
  out.reserve(faces.size());
  out_source.reserve(faces.size());
  std::vector<std::vector<std::uint32_t>> work;
  std::vector<std::uint32_t> a;
  std::vector<std::uint32_t> b;
  bool any = false;
  for (std::uint32_t f = 0; f < faces.size(); ++f) {
    if (!bridged[f]) {
      out.push_back(std::move(faces[f]));
      out_source.push_back(source[f]);
      continue;
    }
    work.push_back(std::move(faces[f]));
    while (!work.empty()) {
      std::vector<std::uint32_t> ring = std::move(work.back());
      work.pop_back();
      if (!split_once(positions, ring, bridges, a, b, poll)) {
        out.push_back(std::move(ring));
        // Pieces of a bridged ring are not joined again across its bridge.
        out_source.push_back(kNoSource);
        continue;
      }
      any = true;
      // The piece round from the bridge back to it, which holds the ring's
      // first entry, comes out first.
      work.push_back(std::move(a));
      work.push_back(std::move(b));
    }
  }
  faces = std::move(out);
  source = std::move(out_source);
  return any;
}

}  // namespace quorvelid::Boolean::weld_detail
