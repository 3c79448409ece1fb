"""Per-call cost of the small vector and matrix utilities against numpy on the same
inputs, in the same run. For 3-vectors the call itself is the whole cost, so both
sides are timed as a user calls them: numpy on ready-made arrays (its best case) and
on the Python lists a script holds."""
import timeit

import numpy as np

import quorvelid_fast as qf


def ns(stmt, g, number=100_000, repeat=5):
    return min(timeit.Timer(stmt, globals=g).repeat(repeat=repeat, number=number)) / number * 1e9


def main():
    a, b = [1.0, 2.0, 3.0], [4.0, 5.0, 6.0]
    m = [[1.0, 2.0, 3.0, 4.0], [0.0, 1.0, 0.0, 2.0], [0.0, 0.0, 1.0, 3.0], [0.0, 0.0, 0.0, 1.0]]
    g = {"qf": qf, "np": np, "a": a, "b": b, "m": m,
         "na": np.array(a), "nb": np.array(b), "nm": np.array(m)}
    rows = [
        ("Add", "qf.Vector.Add(a, b)", "na + nb", "(np.array(a) + np.array(b)).tolist()"),
        ("Dot", "qf.Vector.Dot(a, b)", "np.dot(na, nb)", "float(np.dot(a, b))"),
        ("Cross", "qf.Vector.Cross(a, b)", "np.cross(na, nb)", "np.cross(a, b).tolist()"),
        ("Matrix.Multiply", "qf.Matrix.Multiply(m, m)", "nm @ nm",
         "(np.array(m) @ np.array(m)).tolist()"),
    ]
    print(f"{'call':16} {'ours':>9} {'numpy arrays':>13} {'numpy lists':>12}   ratio (arrays, lists)")
    for name, ours, arrays, lists in rows:
        t, ta, tl = ns(ours, g), ns(arrays, g), ns(lists, g)
        print(f"{name:16} {t:7.0f}ns {ta:11.0f}ns {tl:10.0f}ns   {t / ta:5.2f}x {t / tl:5.2f}x")


if __name__ == "__main__":
    main()
