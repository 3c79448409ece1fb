// Point-in-solid by ray parity over a list of faces, robust at shared edges.
//
// A ray that crosses the surface exactly through an edge or a vertex meets two
// or more faces there, and each face decides its own boundary (half-open rule),
// so the crossing counts 0 or 2 times instead of once. The caster therefore
// watches every hit: when the hit point lies within a small tolerance of an
// edge or vertex of the face it hits, the ray is "dirty" and is cast again
// along the next direction of a fixed list of skewed directions. The answer is
// the parity of the first clean ray; when every direction is dirty, that of the
// first (+X) ray.
//
// The first direction is +X, written so that a clean +X ray counts exactly the
// faces that the plain rule counts: per face with unit normal n and centre c,
// d = n . r, t = (n . (c - p)) / d, skipped unless |d| > 1e-10 and t > 0, and
// the hit H = p + t r counted when Face::contains_point(H) would count it were
// H in the plane: the face's own distance test is absolute (1e-10), and a hit
// far from the origin misses it by the rounding of its coordinates, so the
// cast applies the face's crossing test alone. The boundary slack likewise
// grows with the face's distance from the origin, with the blur of a hit on a
// plane the ray meets at a glancing angle, and with how far the face's own
// vertices stray from that plane.
//
// Each face's rings are its walks (Face::walks): a face whose ring visits a
// vertex twice, a spike or a bridge to a hole walked both ways, keeps both
// visits, so its region is the one the walk bounds and not the fold that
// keeping each vertex once would make of it.
#pragma once

#include <vector>

#include "base/vec3.h"
#include "topology/store/store.h"

namespace quorvelid {

class SolidRayCast {
 public:
  // Reads every face once (normal, centre, vertex rings); faces without a
  // normal never count. The caller holds no table lock.
  SolidRayCast(const TopologyStore& store, const std::vector<FaceHandle>& faces);

  // Odd number of crossings along the first clean ray. Polls the cancellation
  // hook.
  [[nodiscard]] bool inside(Point3 p) const;

  // The bounding box of all face vertices (zeros without any).
  [[nodiscard]] Point3 lower() const noexcept { return lower_; }
  [[nodiscard]] Point3 upper() const noexcept { return upper_; }

 private:
  struct FaceGeometry {
    Point3 normal;
    Point3 centre;
    Point3 lower;
    Point3 upper;
    // Distance from a hit to the face's boundary below which the hit is dirty.
    double slack = 0.0;
    // Largest distance of a ring point from the plane (normal, centre).
    double warp = 0.0;
    std::vector<std::vector<Point3>> rings;
  };
  struct Cast {
    bool odd = false;
    bool clean = true;
  };
  [[nodiscard]] Cast cast(Point3 p, Point3 r) const;

  std::vector<FaceGeometry> faces_;
  Point3 lower_{0.0, 0.0, 0.0};
  Point3 upper_{0.0, 0.0, 0.0};
};

}  // namespace quorvelid
