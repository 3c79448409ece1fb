"""Cost of the Python call path for the cheapest methods, against the floor of a
C function call from Python (math.hypot with three floats), in the same run."""
import math
import timeit

import quorvelid_fast as qf


def ns_per_call(stmt, number=200_000, repeat=7, setup_globals=None):
    # clear_store() before each repeat: the tables keep their capacity, so the
    # timed calls measure the call path rather than the kernel's first touch of
    # fresh memory.
    timer = timeit.Timer(stmt, setup="qf.clear_store(); v = qf.Vertex.ByCoordinates(1.0, 2.0, 3.0)",
                         globals=setup_globals)
    return min(timer.repeat(repeat=repeat, number=number)) / number * 1e9


def main():
    for _ in range(200_001):
        qf.Vertex.ByCoordinates(1.0, 2.0, 3.0)
    g = {"qf": qf, "math": math}
    floor = ns_per_call("math.hypot(1.0, 2.0, 3.0)", setup_globals=g)
    rows = [
        ("Vertex.ByCoordinates(1.0, 2.0, 3.0)", ns_per_call("qf.Vertex.ByCoordinates(1.0, 2.0, 3.0)", setup_globals=g)),
        ("v.X()", ns_per_call("v.X()", setup_globals=g)),
        ("v.Coordinates()", ns_per_call("v.Coordinates()", setup_globals=g)),
    ]
    qf.clear_store()
    print(f"{'math.hypot(1.0, 2.0, 3.0)':40} {floor:8.1f} ns   (floor)")
    for name, ns in rows:
        print(f"{name:40} {ns:8.1f} ns   {ns / floor:5.2f}x floor")


if __name__ == "__main__":
    main()
