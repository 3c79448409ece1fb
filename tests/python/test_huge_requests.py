"""Creations too large for the tables or for the memory this process may take are refused
at once, before anything is allocated: MemoryError "cannot allocate {count} {rows}" naming
the rows the creator makes first, and store_stats() as before. Never the out-of-memory
killer, never seconds of work first."""
import pytest

import quorvelid_fast as qf
from helpers import UNDER_ASAN, creates, raises_exactly, run_child

# Counts past what a table addresses (2**32 rows): refused on any machine.
BEYOND_TABLES = [
    ("Cell.Cone", lambda: qf.Cell.Cone(segments=2**31), "2147483649 vertices"),
    ("Cell.Cylinder", lambda: qf.Cell.Cylinder(segments=2**31), "4294967296 vertices"),
    ("Cell.Sphere", lambda: qf.Cell.Sphere(u_segments=2**20, v_segments=2**13),
     f"{2**20 * (2**13 - 1) + 2} vertices"),
    ("Cell.Torus", lambda: qf.Cell.Torus(u_segments=2**16, v_segments=2**16 + 1),
     f"{2**16 * (2**16 + 1)} vertices"),
    ("Face.Ring", lambda: qf.Face.Ring(sides=2**31), "4294967296 vertices"),
]


@pytest.mark.parametrize("name,call,rows", BEYOND_TABLES, ids=[c[0] for c in BEYOND_TABLES])
def test_counts_beyond_the_tables_are_refused(name, call, rows):
    with creates(()), raises_exactly(MemoryError, f"cannot allocate {rows}"):
        call()


# Counts the tables could address but 4 GiB of address space cannot hold: each child
# call must fail before it allocates (its peak resident size barely moves).
WITHIN_TABLES = {
    "Wire.Circle": ("qf.Wire.Circle(sides=2 * 10**7)", "20000000 vertices"),
    "Wire.Ellipse": ("qf.Wire.Ellipse(sides=2 * 10**7)", "20000000 vertices"),
    "Wire.Star": ("qf.Wire.Star(rays=10**7)", "20000000 vertices"),
    "Wire.Squircle": ("qf.Wire.Squircle(sides=2 * 10**7)", "20000000 vertices"),
    "Wire.Spiral": ("qf.Wire.Spiral(sides=10**7, turns=2)", "20000001 vertices"),
    "Wire.Fillet": ("qf.Wire.Fillet(square, 0.1, segments=10**7)",
                    "40000004 vertices"),
    "Face.Circle": ("qf.Face.Circle(sides=2 * 10**7)", "20000000 vertices"),
    "Face.Ellipse": ("qf.Face.Ellipse(sides=2 * 10**7)", "20000000 vertices"),
    "Face.Star": ("qf.Face.Star(rays=10**7)", "20000000 vertices"),
    "Face.Squircle": ("qf.Face.Squircle(sides=2 * 10**7)", "20000000 vertices"),
    "Face.Ring": ("qf.Face.Ring(sides=10**7)", "20000000 vertices"),
    "Cell.Cylinder": ("qf.Cell.Cylinder(segments=10**7)", "20000000 vertices"),
    "Cell.Cone": ("qf.Cell.Cone(segments=2 * 10**7)", "20000001 vertices"),
    "Cell.Sphere": ("qf.Cell.Sphere(u_segments=5000, v_segments=5000)", "24995002 vertices"),
    "Cell.Torus": ("qf.Cell.Torus(u_segments=5000, v_segments=5000)", "25000000 vertices"),
    "Grid.VerticesByDistances": ("qf.Grid.VerticesByDistances(u_range=[0.0] * 5000, "
                                 "v_range=[0.0] * 5000)", "25000000 vertices"),
}

LIMITED_CHILD = """
    import json, resource
    import quorvelid_fast as qf
    square = qf.Wire.Rectangle()
    resource.setrlimit(resource.RLIMIT_AS, (4 * 2**30, resource.RLIM_INFINITY))
    calls = {calls}
    out = {{}}
    for name, code in calls.items():
        before = qf.store_stats()
        peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        try:
            eval(code)
            out[name] = None
        except MemoryError as e:
            grew = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - peak
            out[name] = [str(e), qf.store_stats() == before, grew < 64 * 1024]
    print(json.dumps(out))
"""


@pytest.fixture(scope="module")
def limited_results():
    code = LIMITED_CHILD.format(calls={k: v[0] for k, v in WITHIN_TABLES.items()})
    return run_child(code)


# AddressSanitizer maps terabytes of shadow memory up front: no address-space limit.
@pytest.mark.skipif(UNDER_ASAN, reason="an address-space limit cannot coexist with AddressSanitizer")
@pytest.mark.parametrize("name", sorted(WITHIN_TABLES))
def test_requests_past_the_address_space_are_refused_before_allocating(limited_results, name):
    # [text, store unchanged, peak resident size grew by less than 64 MiB]
    assert limited_results[name] == [f"cannot allocate {WITHIN_TABLES[name][1]}", True, True]
