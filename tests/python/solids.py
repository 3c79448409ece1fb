"""Solid shapes shared by the shell, cell, mesh and Boolean tests."""
import quorvelid_fast as qf
from helpers import holed_square, vertex, wire

U_OUTLINE = [(0, 0), (3, 0), (3, 3), (2, 3), (2, 1), (1, 1), (1, 3), (0, 3)]


def u_prism():
    """The prism of height 1 over the U-shaped outline: volume 7, not convex."""
    return qf.Cell.Prism(qf.Face.ByWire(wire(*U_OUTLINE)), 1.0)


def holed_prism(height=2.0, hole_clockwise=False):
    """The 4 x 4 square with the 2 x 2 hole, extruded: volume 12 x height."""
    return qf.Cell.Prism(holed_square(hole_clockwise=hole_clockwise), height)


def unshared_box_faces():
    """The six faces of the unit box, each on four vertices of its own."""
    quads = [[(0, 0, 0), (0, 1, 0), (1, 1, 0), (1, 0, 0)], [(0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)],
             [(0, 0, 0), (1, 0, 0), (1, 0, 1), (0, 0, 1)], [(1, 1, 0), (0, 1, 0), (0, 1, 1), (1, 1, 1)],
             [(0, 0, 0), (0, 0, 1), (0, 1, 1), (0, 1, 0)], [(1, 0, 0), (1, 1, 0), (1, 1, 1), (1, 0, 1)]]
    return [qf.Face.ByVertices([vertex(*p) for p in q]) for q in quads]


def comb(teeth):
    """The prism (height 1) of a comb: a spine -1 <= y <= 0 under teeth 2k <= x <= 2k + 1 up
    to y = 10."""
    points = [(0, -1, 0), (2 * teeth - 1, -1, 0)]
    for k in reversed(range(teeth)):
        x0, x1 = 2 * k, 2 * k + 1
        points += [(x1, 10, 0), (x0, 10, 0)] if k == teeth - 1 else [(x1, 0, 0), (x1, 10, 0),
                                                                      (x0, 10, 0)]
        if k > 0:
            points.append((x0, 0, 0))
    face = qf.Face.ByVertices([qf.Vertex.ByCoordinates(*p) for p in points])
    return qf.Cell.Prism(face, 1.0)
