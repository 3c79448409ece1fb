"""Solid shapes shared by the shell, cell and mesh tests."""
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


def plain_divergence_volume(faces):
    """The divergence sum with each face turned away from the mean of the face centres,
    summed in list order about the first vertex exactly as the kernel does for one
    component."""
    o = faces[0].Vertices()[0].Coordinates()
    centres = [tuple(a - b for a, b in zip(f.CenterOfMass(), o)) for f in faces]
    k = len(faces)
    m = tuple(sum(c[i] for c in centres) / k for i in range(3))
    acc = 0.0
    for f, c in zip(faces, centres):
        n = f.Normal()
        if n is None:
            continue
        s = (n[0] * c[0] + n[1] * c[1]) + n[2] * c[2]
        t = (n[0] * m[0] + n[1] * m[1]) + n[2] * m[2]
        if s < t:
            s = -s
        acc = acc + s * f.Area(None)
    return abs(acc / 3.0)
