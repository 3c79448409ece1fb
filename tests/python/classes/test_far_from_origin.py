"""Measures of models placed at survey coordinates: a unit box and its relatives keep
their exact volumes, areas, normals and centres at offsets up to 1e12, where the
corners and centres used here are still representable."""
import math

import pytest

import quorvelid_fast as qf

OFFSETS = [0.0, 1e6, 1e8, 1e12]


def shifted(o, *p):
    return tuple(c + o for c in p)


@pytest.mark.parametrize("o", OFFSETS)
def test_unit_box_measures(o):
    box = qf.Cell.Box(o, o, o)
    assert box.Volume(None) == 1.0
    assert box.Area(None) == 6.0
    assert box.CenterOfMass() == shifted(o, 0.5, 0.5, 0.5)
    assert box.Compactness() == pytest.approx(math.pi / 6, rel=1e-15)
    assert repr(box) == "Cell(volume=1.0000, area=6.0000)"
    assert qf.Shell.ByFaces(box.Faces()).Volume() == 1.0
    assert qf.Mesh.ByCell(box).Area() == 6.0
    normals = set()
    for f in box.Faces():
        assert f.Area(None) == 1.0
        normals.add(f.Normal())
        c = f.CenterOfMass()
        # Each face centre lies on the box's surface, half a unit in along two axes.
        assert sorted(x - o for x in c) in ([0.0, 0.5, 0.5], [0.5, 0.5, 1.0])
    assert normals == {(1.0, 0.0, 0.0), (-1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, -1.0, 0.0),
                       (0.0, 0.0, 1.0), (0.0, 0.0, -1.0)}


@pytest.mark.parametrize("o", OFFSETS)
def test_unit_square_face(o):
    corners = [(0, 0), (1, 0), (1, 1), (0, 1)]
    f = qf.Face.ByVertices([qf.Vertex.ByCoordinates(x + o, y + o, o) for x, y in corners])
    assert f.Area(None) == 1.0
    assert f.Normal() == (0.0, 0.0, 1.0)
    assert f.CenterOfMass() == shifted(o, 0.5, 0.5, 0.0)
    assert f.PlaneEquation() == (0.0, 0.0, 1.0, -o)


@pytest.mark.parametrize("o", OFFSETS)
def test_void_and_complex(o):
    hollow = qf.Topology.Difference(qf.Cell.Box(o, o, o, 3, 3, 3),
                                    qf.Cell.Box(o + 1, o + 1, o + 1, 1, 1, 1))
    assert hollow.Volume(None) == 26.0
    assert hollow.Area(None) == 60.0
    assert hollow.CenterOfMass() == shifted(o, 1.5, 1.5, 1.5)
    pair = qf.CellComplex.ByCells([qf.Cell.Box(o, o, o), qf.Cell.Box(o + 1, o, o)])
    assert pair.Volume(None) == 2.0
    assert qf.Topology.CenterOfMass(pair).Coordinates() == [o + 1.0, o + 0.5, o + 0.5]


@pytest.mark.parametrize("o", OFFSETS)
def test_sphere_keeps_its_measures(o):
    # Far out the sphere's own corners are rounded to the spacing of floats there,
    # so its measures may move by about that much relative to its size, no more.
    tol = 2 * math.ulp(o) + 1e-14
    ref = qf.Cell.Sphere()
    s = qf.Cell.Sphere(o, o, o)
    assert s.Volume(None) == pytest.approx(ref.Volume(None), rel=tol)
    assert s.Area(None) == pytest.approx(ref.Area(None), rel=tol)
    assert s.CenterOfMass() == pytest.approx(shifted(o, 0.0, 0.0, 0.0), abs=tol)
