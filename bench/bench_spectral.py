"""Graph.Partition('spectral', 2): growth tables (n, 2n, 4n, 8n vertices) for the shapes of
bench_cliffs (star, random graph with 3n edges, path, square grid) and a connected random
graph (a shuffled path plus 2n chords), and a star of 62,000 against 64,000 leaves, all in
this process. Growth per doubling is log2(time(2n) / time(n)): 1.0 is linear, 2.0
quadratic. Graphs are built once, outside the timing.

Before (power iteration to an absolute 1e-10 movement, 10,000 steps): a star 0.086 s at
62,000 leaves and 5.4 s at 64,000; paths, grids and random graphs of 100,000 vertices
6.7-15 s.

Now: stars settle in a few steps of the first phase; random graphs with 3n edges have
isolated vertices (lambda_2 = 0: the split is the start's projection onto the components,
one pass); paths and grids go through the multilevel phase in a bounded number of steps.
Connected sparse random graphs have a small gap (low-degree vertices) and take about 30
preconditioned steps on a hierarchy whose coarse levels stay dense, the slowest row.
"""
import random

from bench_cliffs import best, graph_of, row, sizes_from, spectral_graphs


def connected_random(n, rng):
    order = list(range(n))
    rng.shuffle(order)
    chords = ((rng.randrange(n), rng.randrange(n)) for _ in range(2 * n))
    return graph_of(n, list(zip(order, order[1:])) + [(a, b) for a, b in chords if a != b])


def main():
    rng = random.Random(37)
    sizes = sizes_from(12_500)
    graphs = {n: spectral_graphs(n, rng) for n in sizes}
    for n in sizes:
        graphs[n]["random connected"] = connected_random(n, rng)
    print("Graph.Partition('spectral', 2) (n = vertices)")
    for shape in graphs[sizes[0]]:
        row(f"spectral {shape}", sizes,
            [best(lambda g=graphs[n][shape]: g.Partition("spectral", 2), repeats=2)
             for n in sizes])
    star = {leaves: best(lambda g=graph_of(leaves + 1, [(0, i) for i in range(1, leaves + 1)]):
                         g.Partition("spectral", 2), repeats=2)
            for leaves in (62_000, 64_000)}
    print(f"star 62,000 leaves {star[62_000]:.4f}s, 64,000 leaves {star[64_000]:.4f}s,"
          f" ratio {star[64_000] / star[62_000]:.2f}")


if __name__ == "__main__":
    main()
