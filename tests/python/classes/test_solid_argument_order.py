"""Arguments of the solid, cluster, grid and Topology methods are converted in signature
order: with several bad arguments, the first one is the one named, and nothing is created.
The generic Topology methods recognise their entity only after the other arguments."""
from types import SimpleNamespace

import pytest

import quorvelid_fast as qf

from helpers import creates, raises_exactly, unit_square, vertex

T = qf.Topology


def real(name, got):
    return f"argument '{name}': must be real number, not {got}"


def entity(name, got, wanted):
    return f"argument '{name}': '{got}' object cannot be converted to '{wanted}'"


FIRST_BAD_ARGUMENT = [
    # Cell and CellComplex: three coordinates, then sizes and counts.
    (lambda s: qf.Cell.Box("a", "b", width="c"), real("origin_x", "str")),
    (lambda s: qf.Cell.Cylinder(height=None, segments="s"), real("height", "NoneType")),
    (lambda s: qf.Cell.Sphere(radius="r", u_segments=None), real("radius", "str")),
    (lambda s: qf.Cell.Torus(minor_radius="m", u_segments="u", direction="ab"),
     real("minor_radius", "str")),
    (lambda s: qf.Cell.Cone(center_y=None, segments="s"), real("center_y", "NoneType")),
    (lambda s: qf.Cell.Prism("f", "h"), entity("face", "str", "Face")),
    (lambda s: qf.Cell.Roof(s.vertex, "h", 1), entity("base_face", "Vertex", "Face")),
    (lambda s: qf.Cell.Roof(s.face, "h", 1), real("height", "str")),
    (lambda s: s.cell.ContainsPoint(0, "y", None), real("y", "str")),
    (lambda s: qf.CellComplex.Box(origin_z="z", height="h"), real("origin_z", "str")),
    # Point clustering: the vertex list first.
    (lambda s: qf.Cluster.KMeans([5], "k", "m"), entity("vertices", "int", "Vertex")),
    (lambda s: qf.Cluster.KMeans([s.vertex], 2, "m", "t"),
     "argument 'max_iterations': 'str' object cannot be interpreted as an integer"),
    (lambda s: qf.Cluster.HDBSCAN([s.vertex], "a", "b"),
     "argument 'min_cluster_size': 'str' object cannot be interpreted as an integer"),
    (lambda s: qf.Cluster.DBSCAN("ab", "e", "m"), "argument 'vertices': Can't extract `str` to `Vec`"),
    # Grid: face, origins, ranges, then the flags that have no effect.
    (lambda s: qf.Grid.EdgesByDistances(face=5, u_origin=5, tolerance="t"),
     entity("face", "int", "Face")),
    (lambda s: qf.Grid.VerticesByDistances(u_range="ab", clip=None),
     "argument 'u_range': Can't extract `str` to `Vec`"),
    (lambda s: qf.Grid.EdgesByParameters(v_range=[None], clip=None), real("v_range", "NoneType")),
    # One-kind moves: the entity first.
    (lambda s: T.RotateCell(s.face, origin=5, axis="ab"), entity("cell", "Face", "Cell")),
    (lambda s: T.RotateCell(s.cell, origin=5, axis="ab", angle=None),
     entity("origin", "int", "Vertex")),
    (lambda s: T.ScaleFace(s.face, x="x", z="z"), real("x", "str")),
    (lambda s: T.TransformCell(s.face, 5), entity("cell", "Face", "Cell")),
    # Generic moves and texts: a non-entity is recognised after the other arguments.
    (lambda s: T.Rotate(5, axis="ab", angle=None), "argument 'axis': Can't extract `str` to `Vec`"),
    (lambda s: T.Scale(5, origin=s.vertex, y="y"), real("y", "str")),
    (lambda s: T.SubTopologies(3, None), entity("subTopologyType", "NoneType", "PyString")),
    (lambda s: T.SetDictionary(3, "y"), entity("dictionary", "str", "Dictionary")),
]


@pytest.fixture
def shapes():
    """A vertex, the unit square and the unit box, made before the call is watched."""
    return SimpleNamespace(vertex=vertex(), face=unit_square(), cell=qf.Cell.Box())


@pytest.mark.parametrize("call, text", FIRST_BAD_ARGUMENT)
def test_the_first_bad_argument_is_named_and_nothing_is_created(shapes, call, text):
    with creates(()), raises_exactly(TypeError, text):
        call(shapes)
