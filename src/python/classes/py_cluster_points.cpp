// Cluster: point clustering of vertex lists (k-means, DBSCAN, HDBSCAN). Each
// method converts its arguments, reads the vertex positions under the store
// frame, labels them there and builds the list of labels after the frame.
#include <cstdint>
#include <vector>

#include "binder/ref.h"
#include "classes/classes.h"
#include "clustering/dbscan.h"
#include "clustering/hdbscan.h"
#include "clustering/kmeans.h"
#include "support/entity.h"
#include "support/frame.h"
#include "support/results.h"
#include "topology/vertex/vertex.h"

namespace quorvelid::py {

namespace {

// Runs label(positions) on the vertices' positions inside one store frame.
template <class Label>
auto label_vertices(const std::vector<VertexHandle>& vertices, Label&& label) {
  StoreFrame frame;
  frame.check(vertices);
  return label(Vertex::points(frame.store(), vertices));
}

PyObject* kmeans(PyObject*, const std::vector<VertexHandle>& vertices, std::uint64_t k,
                 std::uint64_t max_iterations, double tolerance) {
  std::vector<std::uint64_t> labels;
  {
    StoreFrame frame;
    frame.check(vertices);
    // k = 0 labels nothing and reads no position.
    if (k != 0) {
      labels = Cluster::kmeans::labels(Vertex::points(frame.store(), vertices), k, max_iterations,
                                       tolerance);
    }
  }
  return list_of_ints(labels);
}

PyObject* dbscan(PyObject*, const std::vector<VertexHandle>& vertices, double eps,
                 std::uint64_t min_samples) {
  return list_of_ints(label_vertices(vertices, [&](const std::vector<Point3>& points) {
    return Cluster::dbscan::labels(points, eps, min_samples);
  }));
}

PyObject* hdbscan(PyObject*, const std::vector<VertexHandle>& vertices,
                  std::uint64_t min_cluster_size, std::uint64_t min_samples) {
  return list_of_ints(label_vertices(vertices, [&](const std::vector<Point3>& points) {
    return Cluster::hdbscan::labels(points, min_cluster_size, min_samples);
  }));
}

}  // namespace

void add_cluster_point_methods(ClassBuilder& b) {
  b.static_method<kmeans>("KMeans",
                          {{"vertices", nullptr},
                           {"k", nullptr},
                           {"max_iterations", "100", Conv::u64},
                           {"tolerance", "0.0001", Conv::f64}},
                          "K-Means clustering on vertex positions\n"
                          "Returns cluster labels for each vertex (0 to k-1)");
  b.static_method<dbscan>(
      "DBSCAN", {{"vertices", nullptr}, {"eps", nullptr}, {"min_samples", "5", Conv::u64}},
      "DBSCAN clustering on vertex positions\n"
      "Returns cluster labels for each vertex (-1 for noise, 0+ for clusters)");
  b.static_method<hdbscan>(
      "HDBSCAN",
      {{"vertices", nullptr},
       {"min_cluster_size", "5", Conv::u64},
       {"min_samples", "5", Conv::u64}},
      "HDBSCAN clustering on vertex positions\n"
      "Returns cluster labels for each vertex (-1 for noise, 0+ for clusters)");
}

}  // namespace quorvelid::py
