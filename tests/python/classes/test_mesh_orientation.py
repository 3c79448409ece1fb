"""The mesh of a cell faces out of the solid piece by piece, whatever way the cell's faces are
stored: a face shared in a complex is wound for the neighbour that made it, and a Boolean union
keeps an inward sphere's faces beside another operand's outward ones in one shell."""
import pytest

import quorvelid_fast as qf
from helpers import signed_volume, unpaired_edges, welded_surface, wire


def pieces(triangles):
    """The triangles grouped by what is connected across edges exactly two of them use."""
    users = {}
    for t, (a, b, c) in enumerate(triangles):
        for e in ((a, b), (b, c), (c, a)):
            users.setdefault(frozenset(e), []).append(t)
    parent = list(range(len(triangles)))

    def root(t):
        while parent[t] != t:
            parent[t] = parent[parent[t]]
            t = parent[t]
        return t

    for ts in users.values():
        if len(ts) == 2:
            parent[root(ts[0])] = root(ts[1])
    groups = {}
    for t, tri in enumerate(triangles):
        groups.setdefault(root(t), []).append(tri)
    return list(groups.values())


def cell_of_complex(cells, k):
    return lambda: qf.CellComplex.ByCells(cells()).Cells()[k]


def row(n):
    return lambda: [qf.Cell.Box(x, 0, 0) for x in range(n)]


def grid():
    return [qf.Cell.Box(x, y, z) for x in range(2) for y in range(2) for z in range(2)]


def box_and_prism():
    """The unit box and a triangular prism on its face x = 1."""
    prism = qf.Cell.Prism(qf.Face.ByWire(wire((1, 0, 0), (2, 0.5, 0), (1, 1, 0))), 1.0)
    return [qf.Cell.Box(), prism]


def sphere(z=0.0):
    """The faceted sphere, its faces pointing to its centre."""
    return qf.Cell.Sphere(0, 0, z, 1, 16, 8)


def union_with_sphere(other):
    return lambda: qf.Topology.Union(sphere(), other())


# Each case: the cell, the pieces of its mesh and how many of them are voids.
CASES = {
    **{f"row of 2, cell {k}": (cell_of_complex(row(2), k), 1, 0) for k in range(2)},
    **{f"row of 3, cell {k}": (cell_of_complex(row(3), k), 1, 0) for k in range(3)},
    **{f"2 x 2 x 2 grid, cell {k}": (cell_of_complex(grid, k), 1, 0) for k in range(8)},
    **{f"box beside a prism, cell {k}": (cell_of_complex(box_and_prism, k), 1, 0)
       for k in range(2)},
    "sphere union box apart": (union_with_sphere(lambda: qf.Cell.Box(3, -0.5, -0.5)), 2, 0),
    # The box's face x = 1 touches the sphere's corner (1, 0, 0).
    "sphere union box touching": (union_with_sphere(lambda: qf.Cell.Box(1, -0.5, -0.5)), 2, 0),
    "sphere union cone apart": (union_with_sphere(lambda: qf.Cell.Cone(3, 0, 0, 0.5, 1, 16)), 2, 0),
    # The cone's base touches the sphere's pole (0, 0, 1).
    "sphere union cone touching": (union_with_sphere(lambda: qf.Cell.Cone(0, 0, 1, 0.5, 1, 16)),
                                   2, 0),
    "sphere union sphere apart": (union_with_sphere(lambda: sphere(3)), 2, 0),
    "sphere union sphere touching": (union_with_sphere(lambda: sphere(2)), 2, 0),
    "box less an inner sphere": (
        lambda: qf.Topology.Difference(qf.Cell.Box(-2, -2, -2, 4, 4, 4), sphere()), 2, 1),
}


@pytest.mark.parametrize("make, count, voids", CASES.values(), ids=CASES.keys())
def test_each_piece_of_the_mesh_faces_out_of_the_solid(make, count, voids):
    cell = make()
    _, triangles, points = welded_surface(qf.Mesh.ByCell(cell))
    # Closed and wound alike: each directed edge once, its reverse once.
    assert unpaired_edges(triangles) == []
    volumes = [signed_volume(points, piece) for piece in pieces(triangles)]
    assert len(volumes) == count
    assert sorted(v < 0 for v in volumes) == [False] * (count - voids) + [True] * voids
    assert sum(volumes) == pytest.approx(cell.Volume(mantissa=None), rel=1e-12)
    if voids:
        assert min(volumes) < 0 < sum(volumes)


def test_a_cell_whose_faces_face_out_meshes_as_its_faces_do():
    # The first box of a row keeps its own faces: its mesh is the lone box's, to the text.
    first = qf.CellComplex.ByCells(row(3)()).Cells()[0]
    assert qf.Mesh.ByCell(first).ToOBJ() == qf.Mesh.ByCell(qf.Cell.Box()).ToOBJ()
    assert qf.Mesh.ByCell(first).ToSTL() == qf.Mesh.ByCell(qf.Cell.Box()).ToSTL()


def test_an_island_in_a_void_faces_out_of_the_solid():
    # A box in the spherical void of a hollow box: the island lies inside two pieces, so it is
    # outer again. The mesh holds the box, less the sphere, plus the island.
    hollow = qf.Topology.Difference(qf.Cell.Box(-2, -2, -2, 4, 4, 4), sphere())
    cell = qf.Topology.Union(hollow, qf.Cell.Box(-0.25, -0.25, -0.25, 0.5, 0.5, 0.5))
    _, triangles, points = welded_surface(qf.Mesh.ByCell(cell))
    assert unpaired_edges(triangles) == []
    volumes = sorted(signed_volume(points, piece) for piece in pieces(triangles))
    assert volumes == pytest.approx([-sphere().Volume(mantissa=None), 0.125, 64.0], rel=1e-12)
