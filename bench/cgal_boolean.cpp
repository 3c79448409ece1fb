// The peer's Boolean operations, timed for bench/bench_boolean.py: a
// benchmark-only program, never linked into the module.
//
//   cgal_boolean A.off B.off [repeats]
//
// Reads two closed triangle meshes and prints one line per operation,
// "<Union|Intersection|Difference> <seconds>", the best of `repeats` runs
// (default 3). Corefinement changes its operands, so every run works on fresh
// copies; the copies are made before the clock starts.
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/IO/polygon_mesh_io.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Surface_mesh.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

enum class Operation { Union, Intersection, Difference };

// Seconds for one run of the operation on copies of a and b; negative when the
// peer reports that it could not produce the result.
double run_once(const Mesh& a, const Mesh& b, Operation op) {
  Mesh first = a;
  Mesh second = b;
  Mesh out;
  const auto start = std::chrono::steady_clock::now();
  bool ok = false;
  switch (op) {
    case Operation::Union:
      ok = PMP::corefine_and_compute_union(first, second, out);
      break;
    case Operation::Intersection:
      ok = PMP::corefine_and_compute_intersection(first, second, out);
      break;
    case Operation::Difference:
      ok = PMP::corefine_and_compute_difference(first, second, out);
      break;
  }
  const auto stop = std::chrono::steady_clock::now();
  if (!ok) return -1.0;
  return std::chrono::duration<double>(stop - start).count();
}

bool read_mesh(const char* path, Mesh& mesh) {
  if (!CGAL::IO::read_polygon_mesh(path, mesh) || mesh.is_empty()) {
    std::fprintf(stderr, "cgal_boolean: cannot read a mesh from %s\n", path);
    return false;
  }
  if (!CGAL::is_closed(mesh)) {
    std::fprintf(stderr, "cgal_boolean: %s is not closed\n", path);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: cgal_boolean A.off B.off [repeats]\n");
    return 2;
  }
  const int repeats = argc == 4 ? std::atoi(argv[3]) : 3;
  if (repeats < 1) {
    std::fprintf(stderr, "cgal_boolean: repeats must be at least 1\n");
    return 2;
  }
  Mesh a;
  Mesh b;
  if (!read_mesh(argv[1], a) || !read_mesh(argv[2], b)) return 1;
  const struct {
    Operation op;
    const char* name;
  } operations[] = {{Operation::Union, "Union"},
                    {Operation::Intersection, "Intersection"},
                    {Operation::Difference, "Difference"}};
  for (const auto& o : operations) {
    double best = std::numeric_limits<double>::infinity();
    for (int r = 0; r < repeats; ++r) {
      const double seconds = run_once(a, b, o.op);
      if (seconds < 0.0) {
        std::fprintf(stderr, "cgal_boolean: %s failed\n", o.name);
        return 1;
      }
      if (seconds < best) best = seconds;
    }
    std::printf("%s %.9f\n", o.name, best);
  }
  return 0;
}
