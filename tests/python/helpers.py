"""Checks and shapes shared by the Python tests."""
import contextlib
import inspect
import itertools
import json
import math
import os
import subprocess
import textwrap
from collections import Counter

import pytest

import quorvelid_fast as qf


# The sanitizer lane preloads AddressSanitizer into the interpreter: tests that
# need what it cannot host (an address-space limit, a third-party extension that
# trips it on its own) check this.
UNDER_ASAN = "libasan" in os.environ.get("LD_PRELOAD", "")


# ---- child processes ----

# A child is given this long: a hang fails the test instead of hanging the suite.
CHILD_TIMEOUT = 300


def run_child(code, timeout=CHILD_TIMEOUT):
    """Runs /usr/bin/python3 on the code (dedented) with the module and this folder's modules
    importable and returns the last line it printed, read as JSON; a hang, or an exit other
    than 0, fails the test."""
    path = [os.path.dirname(qf.__file__), os.path.dirname(os.path.abspath(__file__))]
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(path))
    try:
        done = subprocess.run(["/usr/bin/python3", "-c", textwrap.dedent(code)], env=env,
                              capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        pytest.fail(f"the child did not finish within {timeout} s (hung)")
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout.splitlines()[-1])


# What every use of an object whose entity clear_store() removed raises.
STALE = "Topology - Error: the entity no longer exists in the store."


@contextlib.contextmanager
def raises_exactly(exc_type, text):
    """The block raises exactly exc_type (not a subclass) with exactly this text."""
    with pytest.raises(BaseException) as info:
        yield info
    assert type(info.value) is exc_type, repr(info.value)
    assert str(info.value) == text


NAVIGATION = ["Vertices", "Edges", "Wires", "Faces", "Shells", "Cells", "CellComplexes"]


def parent_lists(*entities):
    """Per entity, the ids of every kind it lists or is listed by, in the order the store
    keeps them: a call that fails must leave these as they were, not only the row counts."""
    return [[[qf.Topology.UUID(x) for x in getattr(qf.Topology, kind)(e)] for kind in NAVIGATION]
            for e in entities]


@contextlib.contextmanager
def creates(delta, keeps=()):
    """The block changes store_stats() by exactly delta (a tuple of 8 ints, or fewer:
    missing trailing entries are zero) and leaves the parent lists of the entities in
    keeps as they were."""
    before = qf.store_stats()
    lists = parent_lists(*keeps)
    yield
    after = qf.store_stats()
    delta = tuple(delta) + (0,) * (8 - len(delta))
    assert tuple(a - b for a, b in zip(after, before)) == delta
    assert parent_lists(*keeps) == lists


def same_float(a, b):
    """Bit-for-bit equality of two floats (sign of zero and NaN included)."""
    if math.isnan(a) or math.isnan(b):
        return math.isnan(a) and math.isnan(b)
    return a == b and math.copysign(1.0, a) == math.copysign(1.0, b)


def same_value(got, expected):
    """Same type and equal value; floats bit for bit."""
    if type(got) is not type(expected):
        return False
    return same_float(got, expected) if isinstance(expected, float) else got == expected


def exact(value):
    """A comparable form that keeps types and float bits (the sign of zero, NaN)."""
    if isinstance(value, (list, tuple)):
        return type(value), [exact(v) for v in value]
    if isinstance(value, dict):
        return dict, [(k, exact(v)) for k, v in value.items()]
    return type(value), value.hex() if isinstance(value, float) else value


def coords(vertices):
    return [tuple(v.Coordinates()) for v in vertices]


def outline(face):
    """The points of the face's outer boundary, in its order."""
    return coords(face.ExternalBoundary().Vertices())


def assert_points(got, expected, abs_tol=1e-12):
    """The same number of points, each within abs_tol of the expected one in turn."""
    assert len(got) == len(expected)
    for p, e in zip(got, expected):
        assert p == pytest.approx(e, abs=abs_tol), (got, expected)


def vertex(x=0.0, y=0.0, z=0.0):
    return qf.Vertex.ByCoordinates(x, y, z)


def check_signatures(cls, table):
    """Each (name, text signature, docstring) row of the table matches the method of cls of
    that name; the text signature is what __text_signature__ holds, e.g. "($self, x)". Every
    mismatch is listed at once."""
    wrong = []
    for name, signature, doc in table:
        method = getattr(cls, name)
        if method.__text_signature__ != signature:
            wrong.append(f"{cls.__name__}.{name} signature {method.__text_signature__!r} "
                         f"!= {signature!r}")
        if method.__doc__ != doc:
            wrong.append(f"{cls.__name__}.{name} doc {method.__doc__!r} != {doc!r}")
        inspect.signature(method)  # the text parses
    assert not wrong, "\n".join(wrong)


# ---- shapes ----

_TAGS = itertools.count()


def tagged(entity):
    """The entity with a unique "tag" in its dictionary: its identity for checks of which
    entities a call returns, and in which order."""
    entity.SetDictionaryValue("tag", next(_TAGS))
    return entity


def tagged_vertex(x=0.0, y=0.0, z=0.0):
    return tagged(vertex(x, y, z))


def tags(entities):
    """The tags of the entities: which entities, in which order."""
    return [e.GetDictionaryValue("tag") for e in entities]


def edge(a, b):
    """A new edge from vertex a to vertex b."""
    return qf.Edge.ByStartVertexEndVertex(a, b)


def tagged_edge(a, b):
    return tagged(edge(a, b))


def wire(*points, close=True):
    """A wire through new vertices at the given (x, y[, z]) points."""
    return qf.Wire.ByVertices([vertex(*p) for p in points], close=close)


def square_corners(size=1.0, x0=0.0, z=0.0):
    """Four new vertices: the corners of the square of this size from (x0, 0) at height z,
    counter-clockwise about +z from (x0, 0)."""
    return [vertex(x0, 0, z), vertex(x0 + size, 0, z), vertex(x0 + size, size, z),
            vertex(x0, size, z)]


def square_wire(close=True, x0=0.0):
    """The unit square from (x0, 0) as a wire on new vertices, counter-clockwise about +z."""
    return qf.Wire.ByVertices(square_corners(x0=x0), close=close)


def unit_square(z=0.0):
    """The unit square at height z, counter-clockwise about +z."""
    return qf.Face.ByVertices(square_corners(z=z))


def holed_square(z=0.0, hole_clockwise=False):
    """The 4 x 4 square with the 2 x 2 hole (1, 1)..(3, 3) at height z; the hole runs
    counter-clockwise unless hole_clockwise."""
    hole = [(1, 1, z), (3, 1, z), (3, 3, z), (1, 3, z)]
    if hole_clockwise:
        hole.reverse()
    return qf.Face.ByWires([wire((0, 0, z), (4, 0, z), (4, 4, z), (0, 4, z)), wire(*hole)])


# ---- closed solids ----

def welded_surface(mesh):
    """Triangles of the mesh's OBJ text on vertices welded by equal positions: (the OBJ
    positions, the triangles as indices of welded points, the welded points)."""
    positions, triangles = [], []
    for line in mesh.ToOBJ().splitlines():
        kind, *fields = line.split()
        if kind == "v":
            positions.append(tuple(float(x) for x in fields))
        elif kind == "f":
            triangles.append(tuple(int(f.split("//")[0]) - 1 for f in fields))
    ids = {}
    weld = [ids.setdefault(p, len(ids)) for p in positions]
    return positions, [tuple(weld[i] for i in t) for t in triangles], list(ids)


def signed_volume(points, triangles):
    total = 0.0
    for a, b, c in triangles:
        (ax, ay, az), (bx, by, bz), (cx, cy, cz) = points[a], points[b], points[c]
        total += ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx)
    return total / 6.0


def unpaired_edges(triangles, touching=False):
    """Directed triangle edges not used exactly once with their reverse used exactly once.
    Where sheets of a result touch along an edge, each has its own edge at the same place:
    with touching, an edge used as often each way passes."""
    uses = Counter((t[k], t[(k + 1) % 3]) for t in triangles for k in range(3))
    if touching:
        return [e for e, n in uses.items() if uses[(e[1], e[0])] != n]
    return [e for e, n in uses.items() if n != 1 or uses[(e[1], e[0])] != 1]


def assert_shells_closed(cell):
    """Every shell of the cell is closed by the edge rule."""
    assert isinstance(cell, qf.Cell), repr(cell)
    shells = qf.Topology.Shells(cell)
    assert shells and all(s.IsClosed() for s in shells)


def assert_mesh_closed(cell, touching=False):
    """The cell's mesh reads back as a closed surface (each edge used twice, once each way)
    whose signed volume is the cell's Volume(mantissa=None)."""
    _, triangles, points = welded_surface(qf.Mesh.ByCell(cell))
    assert triangles
    assert unpaired_edges(triangles, touching) == []
    assert signed_volume(points, triangles) == pytest.approx(cell.Volume(mantissa=None), rel=1e-6)


def assert_closed_solid(cell, touching=False):
    """What a user relies on in a solid result: closed shells and a closed mesh of its volume."""
    assert_shells_closed(cell)
    assert_mesh_closed(cell, touching)
