"""Boolean results whose shells are closed but whose mesh does not yet read back as a closed
surface (an edge used once one way and not, or twice, the other). Each row fails today; a row
that starts passing (strict) moves back to its test's closed-solid check. The face of such a
result whose triangles are wound against it is kept here too, as the smallest reproducer."""
import math

import pytest

import quorvelid_fast as qf
from helpers import assert_mesh_closed, holed_square
from test_boolean_operands import uv_sphere


def near_spheres(size):
    return qf.Topology.Union(qf.Cell.Sphere(0, 0, 0, 1, *size),
                                    qf.Cell.Sphere(1e-6, 1e-6, 0, 1, *size))


def holed_prism_union_box():
    """A face with a hole that no cut crosses keeps its hole joined to its outer
    boundary by a bridge walked both ways."""
    return qf.Topology.Union(qf.Cell.Prism(holed_square(), 1.0), qf.Cell.Box(3.5, -1, 0.2, 2, 6, 0.5))


OPEN = {
    "holed prism union box": holed_prism_union_box,
    **{f"spheres {size[0]}x{size[1]} 1e-6 apart Union": (lambda size=size: near_spheres(size))
       for size in ((32, 16),)},
    **{f"thin-faced spheres 1e-6 apart {op}": (
        lambda op=op: getattr(qf.Topology, op)(uv_sphere((0, 0, 0)), uv_sphere((1e-6, 3e-7, 0))))
       for op in ("Union",)},
}


@pytest.mark.xfail(strict=True, raises=AssertionError,
                   reason="the mesh of these closed results has unpaired edges")
@pytest.mark.parametrize("make", OPEN.values(), ids=OPEN.keys())
def test_mesh_of_a_closed_result_reads_back_closed(make):
    r = make()
    assert_mesh_closed(r)


# A face of the union of two 400 x 200 spheres (centres 0 and (0.3, 0.2, 0.1)): a sliver
# whose fourth point lies on the chord from its second to its fifth to within rounding,
# so the ear at the second point is not seen to hold it, and the last triangle is wound
# against the face (its neighbour's mesh then pairs with neither).
SLIVER = [(0.37760946793198247, 0.2313993795578193, -0.8965627019758869),
          (0.3776224145054726, 0.23140731322825778, -0.8965551149111878),
          (0.3801883071383175, 0.2274719823394918, -0.8964709391269642),
          (0.3801975339630206, 0.2274577530504788, -0.8964706565460449),
          (0.38078735962745613, 0.22655311464651726, -0.8964513115361691)]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


@pytest.mark.xfail(strict=True, raises=AssertionError,
                   reason="the ear test misses a point on the chord of a sliver ear")
def test_no_triangle_of_a_sliver_face_is_wound_against_it():
    face = qf.Face.ByVertices([qf.Vertex.ByCoordinates(*p) for p in SLIVER])
    n = face.Normal()
    lines = qf.Mesh.ByFace(face).ToOBJ().splitlines()
    points = [tuple(float(x) for x in line.split()[1:]) for line in lines if line[:2] == "v "]
    triangles = [[int(f.split("//")[0]) - 1 for f in line.split()[1:]]
                 for line in lines if line[:2] == "f "]
    assert len(triangles) == 3
    for a, b, c in triangles:
        e = [q - p for p, q in zip(points[a], points[b])]
        f = [q - p for p, q in zip(points[b], points[c])]
        turn = sum(x * y for x, y in zip(n, cross(e, f)))
        assert turn >= -1e-9 * math.dist(points[a], points[b]) * math.dist(points[b], points[c])
