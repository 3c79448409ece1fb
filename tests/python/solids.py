"""Solid shapes shared by the shell, cell, mesh and Boolean tests."""
import math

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


def uv_sphere(centre, rings=99, segments=160):
    """A sphere of many thin faces (triangle fans at the poles) built face by face on shared
    vertices, as a user would build one."""
    cx, cy, cz = centre
    points = [(cx, cy, cz - 1.0), (cx, cy, cz + 1.0)]
    for i in range(1, rings + 1):
        phi = math.pi * i / (rings + 1) - math.pi / 2
        for j in range(segments):
            th = 2 * math.pi * j / segments
            points.append((cx + math.cos(phi) * math.cos(th), cy + math.cos(phi) * math.sin(th),
                           cz + math.sin(phi)))
    vertices = [qf.Vertex.ByCoordinates(*p) for p in points]

    def at(i, j):
        return vertices[2 + i * segments + j % segments]

    faces = []
    for j in range(segments):
        faces.append([vertices[0], at(0, j + 1), at(0, j)])
        faces.append([vertices[1], at(rings - 1, j), at(rings - 1, j + 1)])
        for i in range(rings - 1):
            faces.append([at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)])
    return qf.Cell.ByFaces([qf.Face.ByVertices(f) for f in faces])
