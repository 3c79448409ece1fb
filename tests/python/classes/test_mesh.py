"""Mesh: triangle meshes of faces, their counts, area and OBJ/STL text."""
import math

import pytest

import quorvelid_fast as qf
from helpers import STALE
from helpers import (check_signatures, creates, holed_square, raises_exactly, same_float,
                     unit_square, vertex)


def collinear_face():
    """Four points on one line: nothing to triangulate."""
    return qf.Face.ByVertices([vertex(0, 0), vertex(1, 0), vertex(2, 0), vertex(3, 0)])


def stl_facet(normal, *corners):
    lines = ["facet normal " + normal, "  outer loop"]
    lines += ["    vertex " + c for c in corners]
    return "\n".join(lines + ["  endloop", "endfacet"]) + "\n"


# ---- signatures and docstrings ----

SIGNATURES = [
    ("ByFace", "(face)", "Create mesh from a face"),
    ("NumVertices", "($self)", "Get the number of vertices"),
    ("NumTriangles", "($self)", "Get the number of triangles"),
    ("Area", "($self)", "Get the area"),
    ("ToOBJ", "($self)", "Export to OBJ format"),
    ("ToSTL", "($self)", "Export to STL format"),
]


def test_signatures_and_docstrings():
    check_signatures(qf.Mesh, SIGNATURES)


# ---- meshes of faces ----

# The square's triangulation is [(d, a, b), (b, c, d)]: mesh vertices in order of
# first use. A zero cross-product component computed as 0 * x - 0 * y keeps the
# sign of its first product, hence the -0 of the second facet.
UNIT_SQUARE_OBJ = (
    "v 0 1 0\nv 0 0 0\nv 1 0 0\nv 1 1 0\n"
    "vn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\n"
    "f 1//1 2//2 3//3\nf 3//3 4//4 1//1\n")
UNIT_SQUARE_STL = (
    "solid mesh\n"
    + stl_facet("0 0 1", "0 1 0", "0 0 0", "1 0 0")
    + stl_facet("0 -0 1", "1 0 0", "1 1 0", "0 1 0")
    + "endsolid mesh\n")

HOLED_SQUARE_OBJ = (
    "v 0 0 0\nv 3 1 0\nv 1 1 0\nv 0 4 0\nv 1 3 0\nv 3 3 0\nv 4 0 0\nv 4 4 0\n"
    + "vn 0 0 1\n" * 8
    + "f 1//1 2//2 3//3\nf 4//4 1//1 3//3\nf 4//4 3//3 5//5\nf 4//4 5//5 6//6\n"
    "f 2//2 1//1 7//7\nf 6//6 2//2 7//7\nf 6//6 7//7 8//8\nf 6//6 8//8 4//4\n")
HOLED_SQUARE_STL = (
    "solid mesh\n"
    + stl_facet("0 0 1", "0 0 0", "3 1 0", "1 1 0")
    + stl_facet("0 0 1", "0 4 0", "0 0 0", "1 1 0")
    + stl_facet("0 0 1", "0 4 0", "1 1 0", "1 3 0")
    + stl_facet("0 0 1", "0 4 0", "1 3 0", "3 3 0")
    + stl_facet("0 0 1", "3 1 0", "0 0 0", "4 0 0")
    + stl_facet("0 0 1", "3 3 0", "3 1 0", "4 0 0")
    + stl_facet("-0 0 1", "3 3 0", "4 0 0", "4 4 0")
    + stl_facet("0 -0 1", "3 3 0", "4 4 0", "0 4 0")
    + "endsolid mesh\n")


@pytest.mark.parametrize("make,counts,area,obj,stl", [
    (unit_square, (4, 2), 1.0, UNIT_SQUARE_OBJ, UNIT_SQUARE_STL),
    (holed_square, (8, 8), 12.0, HOLED_SQUARE_OBJ, HOLED_SQUARE_STL),
    (collinear_face, (0, 0), -0.0, "", "solid mesh\nendsolid mesh\n"),
], ids=["unit_square", "holed_square", "empty"])
def test_mesh_of_a_face(make, counts, area, obj, stl):
    face = make()
    with creates(()):
        mesh = qf.Mesh.ByFace(face)
    assert (mesh.NumVertices(), mesh.NumTriangles()) == counts
    assert repr(mesh) == "Mesh(vertices={}, triangles={})".format(*counts)
    assert same_float(mesh.Area(), area)
    assert mesh.ToOBJ() == obj
    assert mesh.ToSTL() == stl


def test_triangle_face_lists_its_vertices_once_in_first_use_order():
    face = qf.Face.ByVertices([vertex(0, 0), vertex(2, 0), vertex(0, 2)])
    mesh = qf.Mesh.ByFace(face)
    assert mesh.ToOBJ() == (
        "v 0 0 0\nv 2 0 0\nv 0 2 0\n" + "vn 0 0 1\n" * 3 + "f 1//1 2//2 3//3\n")
    assert mesh.Area() == 2.0


def test_degenerate_triangle_has_zero_normals():
    face = qf.Face.ByVertices([vertex(0, 0), vertex(1, 0), vertex(2, 0)])
    mesh = qf.Mesh.ByFace(face)
    assert mesh.ToOBJ().count("vn 0 0 0\n") == 3
    assert "facet normal 0 0 0\n" in mesh.ToSTL()
    assert mesh.Area() == 0.0


def test_number_text_is_shortest_and_positional():
    # A triangle face is meshed as given, so its coordinates reach the text unchanged.
    face = qf.Face.ByVertices(
        [vertex(-0.0, 2.5, 1e-7), vertex(1e23, 0.1, -1.5e-7), vertex(100.0, 1e21, 0.5)])
    lines = qf.Mesh.ByFace(face).ToOBJ().splitlines()
    assert lines[:3] == [
        "v -0 2.5 0.0000001",
        "v 100000000000000000000000 0.1 -0.00000015",
        "v 100 1000000000000000000000 0.5",
    ]
    assert all("e" not in line for line in lines)


# ---- lifetime and errors ----

def test_mesh_survives_clear_store_and_stale_face_is_refused():
    face = unit_square()
    mesh = qf.Mesh.ByFace(face)
    qf.clear_store()
    assert repr(mesh) == "Mesh(vertices=4, triangles=2)"
    assert mesh.Area() == 1.0 and mesh.ToOBJ() == UNIT_SQUARE_OBJ
    with creates(()):
        with raises_exactly(ValueError, STALE):
            qf.Mesh.ByFace(face)


@pytest.mark.parametrize("arg,text", [
    (1, "argument 'face': 'int' object cannot be converted to 'Face'"),
    (None, "argument 'face': 'NoneType' object cannot be converted to 'Face'"),
])
def test_by_face_refuses_other_objects(arg, text):
    with raises_exactly(TypeError, text):
        qf.Mesh.ByFace(arg)


def test_by_face_of_another_entity_and_binding_errors():
    v = vertex()
    with raises_exactly(TypeError, "argument 'face': 'Vertex' object cannot be converted to 'Face'"):
        qf.Mesh.ByFace(v)
    with pytest.raises(TypeError):
        qf.Mesh.ByFace()
    mesh = qf.Mesh.ByFace(unit_square())
    with pytest.raises(TypeError):
        qf.Mesh.Area(v)
    with pytest.raises(TypeError):
        mesh.Area(1)


def test_area_is_the_same_bits_every_time():
    # Enough triangles to be cut into many pieces on the pool.
    n = 20000
    points = [(math.cos(2 * math.pi * i / n), math.sin(2 * math.pi * i / n)) for i in range(n)]
    mesh = qf.Mesh.ByFace(qf.Face.ByVertices([vertex(x, y) for x, y in points]))
    assert mesh.NumTriangles() == n - 2
    first = mesh.Area()
    assert abs(first - math.pi) < 1e-6
    assert all(same_float(mesh.Area(), first) for _ in range(5))


# ---- the mesh of a cell ----

BOX_OBJ_CORNERS = [
    "1 0 0", "0 0 0", "0 1 0", "1 1 0",  # bottom, -Z
    "0 1 1", "0 0 1", "1 0 1", "1 1 1",  # top, +Z
    "0 0 1", "0 0 0", "1 0 0", "1 0 1",  # -Y
    "1 1 1", "1 1 0", "0 1 0", "0 1 1",  # +Y
    "0 1 0", "0 0 0", "0 0 1", "0 1 1",  # -X
    "1 0 1", "1 0 0", "1 1 0", "1 1 1",  # +X
]
BOX_OBJ_NORMALS = ["0 0 -1", "0 0 1", "0 -1 0", "0 1 0", "-1 0 0", "1 0 0"]


def test_by_cell_of_a_box_shares_no_vertices_between_faces():
    cell = qf.Cell.Box()
    with creates(()):
        mesh = qf.Mesh.ByCell(cell)
    assert (mesh.NumVertices(), mesh.NumTriangles()) == (24, 12)
    assert repr(mesh) == "Mesh(vertices=24, triangles=12)"
    assert mesh.Area() == 6.0
    lines = ["v " + c for c in BOX_OBJ_CORNERS]
    lines += ["vn " + n for n in BOX_OBJ_NORMALS for _ in range(4)]
    for k in range(0, 24, 4):
        a, b, c, d = k + 1, k + 2, k + 3, k + 4
        lines += [f"f {a}//{a} {b}//{b} {c}//{c}", f"f {c}//{c} {d}//{d} {a}//{a}"]
    assert mesh.ToOBJ() == "\n".join(lines) + "\n"


def test_by_cell_of_an_empty_cell_and_argument_errors():
    mesh = qf.Mesh.ByCell(qf.Cell.ByFaces([]))
    assert repr(mesh) == "Mesh(vertices=0, triangles=0)" and mesh.ToOBJ() == ""
    check_signatures(qf.Mesh, [("ByCell", "(cell)", "Create mesh from a cell")])
    with raises_exactly(TypeError, "argument 'cell': 'Face' object cannot be converted to 'Cell'"):
        qf.Mesh.ByCell(unit_square())
