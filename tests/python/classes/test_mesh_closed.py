"""Meshes of solids read back as closed surfaces: each edge twice, once each way,
the outer surface facing out and a void's into the void, the volume the cell's."""
import math

import pytest

import quorvelid_fast as qf
from helpers import assert_closed_solid, holed_square, signed_volume, welded_surface
from solids import comb, uv_sphere


def sphere(x=0.0, radius=1.0, u=16, v=8):
    return qf.Cell.Sphere(center_x=x, radius=radius, u_segments=u, v_segments=v)


def big_box():
    return qf.Cell.Box(width=3, length=3, height=3)


def comb_against_box(op, teeth):
    """The teeth of a comb cut across by a box: each cut face of the intersection is one
    piece per tooth, and the difference's spine and tips are pieces of one polygon."""
    return getattr(qf.Topology, op)(comb(teeth), qf.Cell.Box(-1, 2, -1, 2 * teeth + 1, 4, 3))


def holed_prism_union_box():
    """The caps of the holed prism, which no cut crosses, keep their holes joined to
    their outer boundaries by a bridge walked both ways."""
    return qf.Topology.Union(qf.Cell.Prism(holed_square(), 1.0),
                             qf.Cell.Box(3.5, -1, 0.2, 2, 6, 0.5))


SOLIDS = {
    "box": qf.Cell.Box,
    "inverted box": lambda: qf.Cell.Box(width=-1),
    "sphere": sphere,
    "cylinder": lambda: qf.Cell.Cylinder(segments=64),
    "sphere union sphere": lambda: qf.Topology.Union(sphere(), sphere(0.7)),
    "sphere intersection sphere": lambda: qf.Topology.Intersection(sphere(), sphere(0.7)),
    "sphere difference sphere": lambda: qf.Topology.Difference(sphere(), sphere(0.7)),
    "fine spheres union": lambda: qf.Topology.Union(sphere(u=96, v=48), sphere(0.7, u=96, v=48)),
    "sphere union box": lambda: qf.Topology.Union(sphere(), qf.Cell.Box(origin_x=0.5)),
    "cone difference box": lambda: qf.Topology.Difference(qf.Cell.Cone(), qf.Cell.Box(origin_z=1)),
    "cylinder difference box": lambda: qf.Topology.Difference(
        qf.Cell.Cylinder(segments=64), qf.Cell.Box(origin_x=0.5)),
    "box minus inner box": lambda: qf.Topology.Difference(big_box(), qf.Cell.Box()),
    "box minus inner sphere": lambda: qf.Topology.Difference(big_box(), sphere(radius=0.5)),
    **{f"comb {teeth} {op}": (lambda op=op, teeth=teeth: comb_against_box(op, teeth))
       for op in ("Intersection", "Difference") for teeth in (9, 64, 500)},
    # Where the boundaries cross at a pole the repair fills a gap a few key steps
    # across: a filler ring too small for a normal is cut into triangles.
    **{f"thin-faced spheres 1e-6 apart {op}": (lambda op=op: getattr(qf.Topology, op)(
        uv_sphere((0, 0, 0)), uv_sphere((1e-6, 3e-7, 0)))) for op in ("Union", "Intersection")},
    # Faces of a result can fold over each other within the merge step (a sliver face lying
    # on its neighbour, two faces overlapping at a welded corner) and keep two corners at one
    # position: each still cuts its own diagonals, and two of them cut the same one, or one
    # cuts another's side, or a triangle joins the two corners, unless the mesh parts them.
    **{f"sphere {u}x{v} Union its copy shifted {d:g}": (
        lambda u=u, v=v, d=d: qf.Topology.Union(sphere(u=u, v=v), sphere(d, u=u, v=v)))
       for u, v, d in ((32, 16, 1e-6), (32, 16, 3e-6), (64, 32, 1e-6))},
    **{f"sphere 126x63 {op} its copy turned {deg:g} degrees": (
        lambda op=op, deg=deg: getattr(qf.Topology, op)(sphere(u=126, v=63), qf.Topology.Rotate(
            sphere(u=126, v=63), qf.Vertex.ByCoordinates(0, 0, 0), [0.3, 0.5, 0.8], deg)))
       for op in ("Union", "Intersection") for deg in (1e-4, 1e-3, 1e-2)},
    **{f"spheres {u}x{v} 1e-6 apart Union": (lambda u=u, v=v: qf.Topology.Union(
        qf.Cell.Sphere(0, 0, 0, 1, u, v), qf.Cell.Sphere(1e-6, 1e-6, 0, 1, u, v)))
       for u, v in ((16, 8), (32, 16))},
    "holed prism union box": holed_prism_union_box,
}


@pytest.mark.parametrize("make", SOLIDS.values(), ids=SOLIDS.keys())
def test_mesh_of_a_solid_is_a_closed_outward_surface(make):
    cell = make()
    assert isinstance(cell, qf.Cell)
    assert_closed_solid(cell)
    _, triangles, points = welded_surface(qf.Mesh.ByCell(cell))
    assert signed_volume(points, triangles) > 0.0


@pytest.mark.parametrize("op, pieces", [("Intersection", 9), ("Difference", 9 + 1)])
def test_pieces_of_a_cut_polygon_are_faces_of_their_own(op, pieces):
    # Each of the comb's two caps, cut across, falls apart into one face per tooth
    # (and the difference's spine with its stubs): no face walks a vertex twice.
    cell = comb_against_box(op, 9)
    for face in cell.Faces():
        points = [v.Coordinates() for v in qf.Topology.Vertices(face)]
        assert len(set(map(tuple, points))) == len(points)
    caps = [f for f in cell.Faces() if abs(f.Normal()[2]) == 1.0]
    assert len(caps) == 2 * pieces


def test_a_face_whose_ring_visits_a_vertex_twice_meshes_its_area():
    # Each cap walks its bridge both ways: 10 visits of 8 vertices, 8 triangles.
    caps = [f for f in holed_prism_union_box().Faces() if f.Area(None) == 12.0]
    assert len(caps) == 2
    for face in caps:
        mesh = qf.Mesh.ByFace(face)
        assert len(face.Triangulate()) == 8
        assert mesh.Area() == pytest.approx(12.0)


def staircase():
    """120 unions of boxes climbing in half steps: boxes two steps apart meet along an
    edge no third box covers, where the result touches itself."""
    acc = qf.Cell.Box(0, 0, 0, 2, 2, 1)
    for k in range(1, 121):
        acc = qf.Topology.Union(acc, qf.Cell.Box(k, 0.5 * (k % 2), 0.5 * k, 2, 2, 1))
    return acc


SELF_TOUCHING = {
    "staircase of 120 box unions": staircase,
}


@pytest.mark.parametrize("make", SELF_TOUCHING.values(), ids=SELF_TOUCHING.keys())
def test_mesh_of_a_solid_touching_itself_along_edges_is_closed(make):
    assert_closed_solid(make(), touching=True)


def stl_facets(mesh):
    """(normal, corners) of each facet of the STL text."""
    lines = mesh.ToSTL().splitlines()
    facets = []
    for k, line in enumerate(lines):
        if line.startswith("facet normal"):
            normal = tuple(float(x) for x in line.split()[2:])
            corners = [tuple(float(x) for x in lines[k + j].split()[1:]) for j in (2, 3, 4)]
            facets.append((normal, corners))
    return facets


@pytest.mark.parametrize("make,centre", [
    (qf.Cell.Box, (0.5, 0.5, 0.5)),
    (lambda: qf.Cell.Box(origin_x=1, width=-1), (0.5, 0.5, 0.5)),
    (lambda: sphere(2.0), (2.0, 0.0, 0.0)),
], ids=["box", "inverted box", "sphere"])
def test_every_facet_of_a_convex_solid_faces_away_from_its_centre(make, centre):
    facets = stl_facets(qf.Mesh.ByCell(make()))
    assert facets
    for normal, corners in facets:
        middle = [sum(c[i] for c in corners) / 3.0 - centre[i] for i in range(3)]
        assert sum(n * m for n, m in zip(normal, middle)) > 0.0


# A face of the union of two 400 x 200 spheres (centres 0 and (0.3, 0.2, 0.1)): a sliver
# whose fourth point lies on the chord from its second to its fifth to within rounding,
# so the ear at the second point is not seen to hold it, and the last triangle is wound
# against the face unless it is unfolded (its neighbour's mesh then pairs with neither).
SLIVER = [(0.37760946793198247, 0.2313993795578193, -0.8965627019758869),
          (0.3776224145054726, 0.23140731322825778, -0.8965551149111878),
          (0.3801883071383175, 0.2274719823394918, -0.8964709391269642),
          (0.3801975339630206, 0.2274577530504788, -0.8964706565460449),
          (0.38078735962745613, 0.22655311464651726, -0.8964513115361691)]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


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
