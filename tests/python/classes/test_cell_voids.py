"""A cell with a void keeps it through every copy and every reader: the transforms of a cell
and of a complex, the complex's merge, the mesh, containment and the volume."""
import pytest

import quorvelid_fast as qf
from helpers import assert_closed_solid, coords

T = qf.Topology
C = qf.Cell


def holed_box():
    """The box (0, 0, 0)-(4, 4, 4) less the box (1, 1, 1)-(3, 3, 3): volume 56, its void's
    centre at (2, 2, 2)."""
    return T.Difference(C.Box(0, 0, 0, 4, 4, 4), C.Box(1, 1, 1, 2, 2, 2))


def only_cell(complex_):
    (cell,) = complex_.Cells()
    return cell


# (copy path, volume of the copy, the void's centre in the copy, a point of its material)
COPIES = [
    ("Translate", lambda d: T.Translate(d, x=10), 56.0, (12, 2, 2), (10.5, 2, 2)),
    ("Rotate", lambda d: T.Rotate(d, axis=(0, 0, 1), angle=90), 56.0, (-2, 2, 2), (-0.5, 2, 2)),
    ("Scale", lambda d: T.Scale(d, x=2, y=2, z=2), 448.0, (4, 4, 4), (1, 4, 4)),
    ("TransformCell", lambda d: T.TransformCell(d, qf.Matrix.ByTranslation(0, 0, -5)), 56.0,
     (2, 2, -3), (2, 2, -4.5)),
    ("complex transform", lambda d: only_cell(T.Translate(qf.CellComplex.ByCells([d]), y=7)),
     56.0, (2, 9, 2), (2, 7.5, 2)),
    ("complex merge", lambda d: only_cell(qf.CellComplex.ByCells([d])), 56.0, (2, 2, 2),
     (0.5, 2, 2)),
]


@pytest.mark.parametrize("path, copy, volume, void, material", COPIES, ids=[c[0] for c in COPIES])
def test_every_copy_keeps_the_void(path, copy, volume, void, material):
    c = copy(holed_box())
    assert isinstance(c, C)
    assert c.Volume(mantissa=None) == pytest.approx(volume, rel=1e-12)
    assert len(T.Shells(c)) == 2
    assert qf.Mesh.ByCell(c).NumTriangles() == 24
    assert_closed_solid(c)
    assert not c.ContainsPoint(*void)
    assert c.ContainsPoint(*material)


def test_copies_list_the_void_after_the_outer_shell():
    d = holed_box()
    c = T.Translate(d, x=10)
    outer, void = T.Shells(c)
    assert len(T.Faces(c)) == 12 and len(T.Vertices(c)) == 16 and len(T.Edges(c)) == 24
    assert {round(v.X()) for v in T.Vertices(outer)} == {10, 14}
    assert {round(v.X()) for v in T.Vertices(void)} == {11, 13}


def test_island_in_a_void_counts_as_material():
    box = C.Box(-2, -2, -2, 4, 4, 4)
    sphere = C.Sphere()
    island = C.Box(-0.25, -0.25, -0.25, 0.5, 0.5, 0.5)
    d = T.Union(T.Difference(box, sphere), island)
    expected = box.Volume(mantissa=None) - sphere.Volume(mantissa=None) + island.Volume(
        mantissa=None)
    assert d.Volume(mantissa=None) == pytest.approx(expected, rel=1e-12)
    assert d.ContainsPoint(0, 0, 0)
    assert not d.ContainsPoint(0.6, 0, 0)
    # The copy counts it the same way.
    assert T.Translate(d, z=3).Volume(mantissa=None) == pytest.approx(expected, rel=1e-12)


def test_centre_of_mass_is_the_outer_boundarys():
    # An off-centre void does not move it: the outer shell's area-weighted centre.
    d = T.Difference(C.Box(0, 0, 0, 4, 4, 4), C.Box(0.5, 0.5, 0.5, 1, 1, 1))
    assert d.CenterOfMass() == pytest.approx((2.0,) * 3, abs=1e-12)
    moved = T.CenterOfMass(T.Translate(d, x=10))
    assert (moved.X(), moved.Y(), moved.Z()) == pytest.approx((12.0, 2.0, 2.0), abs=1e-12)


def test_readers_of_a_copy_see_the_void():
    c = T.Translate(holed_box(), x=10)
    assert len(qf.Cluster.ByCells([c]).Faces()) == 12
    assert len(qf.Cluster.ByCells([c]).Vertices()) == 16
    # The dual graph: a node at each cell's centre, an edge through the shared face x = 14.
    g = qf.Graph.ByTopology(qf.CellComplex.ByCells([c, C.Box(14, 0, 0, 1, 4, 4)]))
    assert coords(g.Vertices()) == [(12, 2, 2), (14.5, 2, 2)]
    assert len(g.Edges()) == 1
