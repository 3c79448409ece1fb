// Kernel insertion costs: one vertex append, and add_edge on a hit (the pair is
// already recorded) and on a miss (a new edge and two parent-list appends).
#include <benchmark/benchmark.h>

#include "topology/store/store.h"

namespace quorvelid {
namespace {

void BM_AddVertex(benchmark::State& state) {
  TopologyStore store;
  for (auto _ : state) benchmark::DoNotOptimize(store.add_vertex(1.0, 2.0, 3.0));
}
BENCHMARK(BM_AddVertex);

void BM_AddEdgeHit(benchmark::State& state) {
  TopologyStore store;
  const VertexHandle a = store.add_vertex(0, 0, 0);
  const VertexHandle b = store.add_vertex(1, 0, 0);
  store.add_edge(a, b);
  for (auto _ : state) benchmark::DoNotOptimize(store.add_edge(b, a));
}
BENCHMARK(BM_AddEdgeHit);

void BM_AddEdgeMiss(benchmark::State& state) {
  TopologyStore store;
  VertexHandle prev = store.add_vertex(0, 0, 0);
  for (auto _ : state) {
    state.PauseTiming();
    const VertexHandle next = store.add_vertex(1, 0, 0);
    state.ResumeTiming();
    benchmark::DoNotOptimize(store.add_edge(prev, next));
    prev = next;
  }
}
BENCHMARK(BM_AddEdgeMiss);

}  // namespace
}  // namespace quorvelid

BENCHMARK_MAIN();
