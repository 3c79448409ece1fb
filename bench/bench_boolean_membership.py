"""The long membership run of the Booleans: random pairs (every solid kind, turned, prisms with
close corners, shared faces, touching along an edge or at a vertex, one inside the other,
identical, shifted by 1e-9 to 1e-3 or turned by 1e-6 to 1e-2 degrees, some 1e6 from the origin)
and chains of 3 to 5 operations reusing results, each result checked for closed shells and for
membership at a few hundred random points against the operation on its operands' membership,
and each pair for inclusion-exclusion of volumes (tests/python/membership.py says how).

Usage: bench_boolean_membership.py [pairs=10000] [chains=2000] [seed=45]
Prints the counts and every case that disagrees; exits 1 when any does.
"""
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "python"))
sys.path.insert(0, os.environ.get("QV_MODULE_DIR", os.path.join(HERE, "..", "build", "python")))

import membership  # noqa: E402


def main():
    pairs, chains, seed = (int(a) for a in (sys.argv[1:] + ["10000", "2000", "45"][len(sys.argv) - 1:]))
    start = time.perf_counter()
    report = membership.run(seed, pairs, chains, progress=1000)
    elapsed = time.perf_counter() - start
    print(f"seed {seed}: {pairs} pairs and {chains} chains, {report.cases} cases, "
          f"{report.results} results, {report.points} points checked, "
          f"{report.disagreements} disagreeing points, {len(report.problems)} problems "
          f"({elapsed:.0f} s)")
    for p in report.problems:
        print("  " + p)
    return 1 if report.problems else 0


if __name__ == "__main__":
    sys.exit(main())
