"""Cell: the sphere, torus and cone, and roofs over a base face."""
import math

import pytest

import quorvelid_fast as qf
from helpers import coords, creates, holed_square, raises_exactly, vertex


def closed(cell):
    return qf.Shell.ByFaces(cell.Faces()).IsClosed()


def facing(cell, inside):
    """Whether every face normal points away from inside(face centre)."""
    return all(f.FacingToward(*[2 * c - p for c, p in zip(f.CenterOfMass(), inside(f.CenterOfMass()))])
               for f in cell.Faces())


# ---- sphere, torus, cone ----

def test_sphere_counts_poles_and_inward_faces():
    with creates((114, 240, 128, 128, 1, 1)):
        s = qf.Cell.Sphere()
    vs = coords(s.Vertices())
    assert len(vs) == 114 and len(s.Faces()) == 128 and closed(s)
    assert (0, 0, -1) in vs and (0, 0, 1) in vs
    assert all(f.FacingToward(0, 0, 0) for f in s.Faces())


def test_sphere_with_too_few_segments():
    s = qf.Cell.Sphere(u_segments=1, v_segments=0)
    assert len(s.Vertices()) == 6 and len(s.Faces()) == 8 and closed(s)


def test_torus_counts_first_vertex_and_outward_faces():
    t = qf.Cell.Torus()
    assert len(t.Vertices()) == 288 and len(t.Faces()) == 288 and closed(t)
    assert t.Vertices()[0].Coordinates() == pytest.approx([0, 1.25, 0], abs=1e-15)

    def on_major_circle(q):
        r = math.hypot(q[0], q[1])
        return (q[0] / r, q[1] / r, 0.0)
    assert facing(t, on_major_circle)


@pytest.mark.parametrize("direction", [[1], [1.0, 0.0, 1.0, 7.0]])
def test_torus_direction_fills_missing_components_and_ignores_extra_ones(direction):
    t = qf.Cell.Torus(direction=direction)
    ref = qf.Cell.Torus(direction=[1, 0, 1])
    assert coords(t.Vertices()) == coords(ref.Vertices())


def test_torus_empty_direction_is_none():
    assert coords(qf.Cell.Torus(direction=[]).Vertices()) == coords(qf.Cell.Torus().Vertices())


def test_cone_faces_and_apex():
    c = qf.Cell.Cone()
    faces = c.Faces()
    assert len(faces) == 17 and closed(c)
    assert faces[0].Normal() == pytest.approx((0, 0, -1))
    apex = max(coords(c.Vertices()), key=lambda p: p[2])
    assert apex == pytest.approx((0, 0, 2), abs=1e-15)
    assert facing(c, lambda q: (0, 0, 0.5))
    assert len(qf.Cell.Cone(segments=2).Faces()) == 4


# The faceted solids are inscribed: below the analytic volume, by at most the faceting error.
@pytest.mark.parametrize("make,exact,error", [
    (lambda: qf.Cell.Sphere(), 4 / 3 * math.pi, 0.07),
    (lambda: qf.Cell.Sphere(u_segments=64, v_segments=32), 4 / 3 * math.pi, 0.005),
    (lambda: qf.Cell.Torus(), 2 * math.pi ** 2 * 0.25 ** 2, 0.06),
    (lambda: qf.Cell.Torus(u_segments=96, v_segments=48), 2 * math.pi ** 2 * 0.25 ** 2, 0.005),
    (lambda: qf.Cell.Cone(), math.pi * 2 / 3, 0.03),
    (lambda: qf.Cell.Cone(segments=128), math.pi * 2 / 3, 0.0005),
])
def test_volumes_against_analytic_values(make, exact, error):
    v = make().Volume(None)
    assert exact * (1 - error) < v < exact


def test_cone_volume_is_the_inscribed_polygon_pyramid():
    assert qf.Cell.Cone().Volume(None) == pytest.approx(8 * math.sin(math.pi / 8) * 2 / 3, abs=1e-14)


# ---- roofs ----

RECTANGLE = [(0, 0), (4, 0), (4, 2), (0, 2)]
L_SHAPE = [(0, 0), (2, 0), (2, 1), (1, 1), (1, 2), (0, 2)]


def base(points):
    return qf.Face.ByVertices([vertex(x, y) for x, y in points])


# Height 3: flat w l h, shed and gable w l h / 2, hip w l h / 3 over the rectangle; over
# the L-shape (area 3, not convex) the shed's top is not plane, so only closedness counts.
@pytest.mark.parametrize("points,roof_type,faces,volume", [
    (RECTANGLE, "flat", 6, 24.0),
    (RECTANGLE, "shed", 6, 12.0),
    (RECTANGLE, "hip", 5, 8.0),
    (RECTANGLE, "gable", 5, 12.0),
    (L_SHAPE, "flat", 8, 9.0),
    (L_SHAPE, "shed", 8, None),
    (L_SHAPE, "hipped", 7, 3.0),
    (L_SHAPE, "gabled", 7, 5.0),
])
def test_roof_table(points, roof_type, faces, volume):
    r = qf.Cell.Roof(base(points), 3.0, roof_type)
    assert len(r.Faces()) == faces and closed(r)
    if volume is not None:
        assert r.Volume(None) == pytest.approx(volume, abs=1e-12)


@pytest.mark.parametrize("roof_type,volume", [("flat", 36.0), ("shed", 24.0), ("hip", 16.0),
                                              ("gable", 24.0)])
def test_roofs_over_a_holed_face_are_closed(roof_type, volume):
    r = qf.Cell.Roof(holed_square(), 3.0, roof_type)
    assert closed(r) and r.Volume(None) == pytest.approx(volume, abs=1e-12)


@pytest.mark.parametrize("name,same_as", [("GABLE", "gable"), ("Gable", "gable"), ("dome", "gable"),
                                          ("HIP", "hip"), ("Flat", "flat"), ("\u212aflat", "gable")])
def test_roof_type_ignores_case_and_defaults_to_gable(name, same_as):
    square = base([(0, 0), (4, 0), (4, 4), (0, 4)])
    got = qf.Cell.Roof(square, roof_type=name)
    want = qf.Cell.Roof(square, roof_type=same_as)
    assert coords(got.Vertices()) == coords(want.Vertices())
    assert len(got.Faces()) == len(want.Faces())


def test_gable_ridge_over_a_square_and_a_deep_rectangle():
    r = qf.Cell.Roof(base([(0, 0), (4, 0), (4, 4), (0, 4)]))
    assert {(0, 2, 3), (4, 2, 3)} <= set(coords(r.Vertices()))
    deep = qf.Cell.Roof(base([(0, 0), (2, 0), (2, 6), (0, 6)]), 1.0)
    assert {(1, 0, 1), (1, 6, 1)} <= set(coords(deep.Vertices()))
    tri = qf.Cell.Roof(base([(0, 0), (4, 0), (0, 4)]))
    assert len(tri.Faces()) == 4


def test_flat_roof_follows_the_normal_the_others_rise():
    clockwise = base(RECTANGLE[::-1])
    assert min(p[2] for p in coords(qf.Cell.Roof(clockwise, 3.0, "flat").Vertices())) == -3.0
    for roof_type in ("shed", "hip", "gable"):
        assert max(p[2] for p in coords(qf.Cell.Roof(clockwise, 3.0, roof_type).Vertices())) == 3.0


@pytest.mark.parametrize("call,exc,text", [
    (lambda: qf.Cell.Roof(vertex()), TypeError,
     "argument 'base_face': 'Vertex' object cannot be converted to 'Face'"),
    (lambda: qf.Cell.Roof(base(RECTANGLE), roof_type=1), TypeError,
     "argument 'roof_type': 'int' object cannot be converted to 'PyString'"),
    (lambda: qf.Cell.Torus(direction="ab"), TypeError,
     "argument 'direction': Can't extract `str` to `Vec`"),
    (lambda: qf.Cell.Sphere(u_segments=-1), OverflowError, "can't convert negative int to unsigned"),
    (lambda: qf.Cell.Cone(radius="x"), TypeError, "argument 'radius': must be real number, not str"),
])
def test_argument_errors(call, exc, text):
    with raises_exactly(exc, text):
        call()
