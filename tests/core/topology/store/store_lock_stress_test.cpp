// Many readers and writers on every table at once (run under ThreadSanitizer by
// make tsan): no record may be lost, no parent entry missed, nothing may deadlock.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "support/shapes.h"
#include "topology/store/store.h"
#include "topology/vertex/vertex.h"
#include "topology/wire/wire.h"

namespace quorvelid {
namespace {

TEST(StoreLockStress, ReadersAndWritersOnEveryTableLoseNothing) {
  TopologyStore store;
  constexpr int kWriters = 4;
  constexpr int kReaders = 4;
  constexpr int kRounds = 150;
  const VertexHandle hub = store.add_vertex(0, 0, 0);
  std::atomic<int> writers_left{kWriters};
  std::atomic<long> reads{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kWriters; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        // A triangle through the shared hub: a wire, a face, a shell, a cell, a cluster.
        const VertexHandle p = store.add_vertex(t + 1, r, 0);
        const VertexHandle q = store.add_vertex(t + 1, r, 1);
        const EdgeHandle e0 = store.add_edge(hub, p);
        const EdgeHandle e1 = store.add_edge(p, q);
        const EdgeHandle e2 = store.add_edge(q, hub);
        const WireHandle w = store.add_wire({e0, e1, e2}, {true, true, true}, true);
        const FaceHandle f = store.add_face(w, {});
        const ShellHandle s = store.add_shell({f}, false);
        const CellHandle c = store.add_cell(s, {});
        store.add_cluster({TopologyHandle(c), TopologyHandle(p)});
      }
      writers_left.fetch_sub(1);
    });
  }
  for (int t = 0; t < kReaders; ++t) {
    threads.emplace_back([&] {
      long local = 0;
      do {
        const auto counts = store.stats();
        // The last row of every table, read under its own shared hold.
        auto last = [&]<TopologyKind K>() {
          const SharedHold<K> hold(store);
          const std::size_t n = hold.template size<K>();
          if (n > 0) {
            local +=
                static_cast<long>(hold.template at<K>(static_cast<std::uint32_t>(n - 1)).id > 0);
          }
        };
        last.template operator()<TopologyKind::Vertex>();
        last.template operator()<TopologyKind::Edge>();
        last.template operator()<TopologyKind::Wire>();
        last.template operator()<TopologyKind::Face>();
        last.template operator()<TopologyKind::Shell>();
        last.template operator()<TopologyKind::Cell>();
        last.template operator()<TopologyKind::CellComplex>();
        last.template operator()<TopologyKind::Cluster>();
        local += static_cast<long>(Vertex::edges(store, hub).size() <= 2 * counts[1] + 2);
        local += static_cast<long>(store.published_sizes()[0] >= 1);
      } while (writers_left.load() > 0);
      reads.fetch_add(local);
    });
  }
  for (auto& th : threads) th.join();

  const auto counts = store.stats();
  const std::size_t n = std::size_t{kWriters} * kRounds;
  EXPECT_EQ(counts[0], 1 + 2 * n);
  EXPECT_EQ(counts[1], 3 * n);
  EXPECT_EQ(counts[2], n);
  EXPECT_EQ(counts[3], n);
  EXPECT_EQ(counts[4], n);
  EXPECT_EQ(counts[5], n);
  EXPECT_EQ(counts[6], 0u);
  EXPECT_EQ(counts[7], n);
  // Every edge at the hub is listed on it once; every parent list holds its child.
  EXPECT_EQ(Vertex::edges(store, hub).size(), 2 * n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const auto w = testing::handle_at<TopologyKind::Wire>(store, i);
    const auto f = testing::handle_at<TopologyKind::Face>(store, i);
    const auto c = testing::handle_at<TopologyKind::Cell>(store, i);
    const auto s = store.cells.read(c, [](const CellRecord& r) { return r.outer_shell; });
    EXPECT_EQ(store.wires.read(w, [](const WireRecord& r) { return r.faces.size(); }), 1u);
    EXPECT_EQ(store.faces.read(f, [](const FaceRecord& r) { return r.shells.size(); }), 1u);
    EXPECT_EQ(store.faces.read(f, [](const FaceRecord& r) { return r.cells.size(); }), 1u);
    EXPECT_EQ(store.parents_of(s, &ShellRecord::cells).front(), c);
    for (const EdgeHandle& e : Wire::edges(store, w)) {
      EXPECT_EQ(store.edges.read(e, [](const EdgeRecord& r) { return r.faces.size(); }), 1u);
    }
  }
  EXPECT_GT(reads.load(), 0);
}

// Tables that grow over many chunks take the chunks made ahead in the
// background: writers on one shared store and on stores of their own, each
// dropped while its jobs may still run. Every row keeps what was written.
TEST(StoreLockStress, GrowingTablesTakeChunksMadeAhead) {
  TopologyStore shared;
  constexpr int kThreads = 4;
  constexpr int kRows = 5000;  // about five chunks per thread
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      auto own = std::make_unique<TopologyStore>();
      for (int r = 0; r < kRows; ++r) {
        shared.add_vertex(t, r, 0);
        own->add_vertex(t, r, 1);
      }
      EXPECT_EQ(own->vertices.size(), std::size_t{kRows});
      own.reset();
    });
  }
  for (auto& th : threads) th.join();
  ASSERT_EQ(shared.vertices.size(), std::size_t{kThreads} * kRows);
  // Rows of one thread keep their order and coordinates.
  std::vector<int> next(kThreads, 0);
  const SharedHold<TopologyKind::Vertex> hold(shared);
  for (std::uint32_t i = 0; i < hold.size<TopologyKind::Vertex>(); ++i) {
    const VertexRecord& v = hold.at<TopologyKind::Vertex>(i);
    const auto t = static_cast<int>(v.x);
    ASSERT_TRUE(t >= 0 && t < kThreads);
    EXPECT_EQ(v.y, next[t]++);
    EXPECT_EQ(v.z, 0.0);
  }
}

}  // namespace
}  // namespace quorvelid
