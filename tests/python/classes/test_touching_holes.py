"""Faces whose holes touch the outline or each other, at a vertex or along part of an edge,
drawn with shared vertex objects or with vertices of their own at the same positions: their
meshes and triangles tile the face."""
import math
import random

import pytest

import quorvelid_fast as qf
from helpers import vertex

FACES = 2000
CONTACTS = ["apart", "outline vertex", "outline edge", "outline side", "hole vertex",
            "hole side"]


def shoelace(ring):
    return 0.5 * sum(p[0] * q[1] - q[0] * p[1] for p, q in zip(ring, ring[1:] + ring[:1]))


def orient(a, b, c):
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])


def sides(ring):
    return list(zip(ring, ring[1:] + ring[:1]))


def cross(a, b, c, d):
    """The segments cross at a point inside both (touching is no crossing)."""
    return orient(a, b, c) * orient(a, b, d) < 0 and orient(c, d, a) * orient(c, d, b) < 0


def where(p, ring):
    """1 inside the ring, 0 on its boundary (to rounding), -1 outside."""
    for a, b in sides(ring):
        if abs(orient(a, b, p)) <= 1e-12 * math.dist(a, b) ** 2 and \
                all(min(a[i], b[i]) - 1e-12 <= p[i] <= max(a[i], b[i]) + 1e-12 for i in (0, 1)):
            return 0
    odd = False
    for a, b in sides(ring):
        if (a[1] > p[1]) != (b[1] > p[1]) and \
                a[0] + (p[1] - a[1]) * (b[0] - a[0]) / (b[1] - a[1]) > p[0]:
            odd = not odd
    return 1 if odd else -1


def valid(outline, holes):
    """Rings simple, holes inside the outline, interiors apart: boundaries touch, never
    cross, and no corner or side midpoint of a hole lies outside the outline or inside
    another hole. The material is then the outline's area less the holes'."""
    rings = [outline] + holes
    for k, r in enumerate(rings):
        if len(set(r)) < len(r) or abs(shoelace(r)) < 1e-6:
            return False
        for other in rings[k:]:
            for i, (a, b) in enumerate(sides(r)):
                if any(cross(a, b, c, d) for c, d in sides(other)[i + 1 if other is r else 0:]):
                    return False
    for k, h in enumerate(holes):
        probes = h + [((a[0] + b[0]) / 2, (a[1] + b[1]) / 2) for a, b in sides(h)]
        if any(where(p, outline) < 0 for p in probes) or \
                any(where(p, g) > 0 for g in holes[:k] + holes[k + 1:] for p in probes):
            return False
    return abs(shoelace(outline)) - sum(abs(shoelace(h)) for h in holes) > \
        1e-3 * abs(shoelace(outline))


def star(rng, r, n, jitter=0.6):
    """n points about the origin, one per sector of the circle, counter-clockwise."""
    a0 = rng.uniform(0, 2 * math.pi)
    out = []
    for i in range(n):
        a = a0 + 2 * math.pi * (i + rng.uniform(0.1, 0.9)) / n
        q = r * rng.uniform(1 - jitter, 1)
        out.append((q * math.cos(a), q * math.sin(a)))
    return out


def outline(rng):
    """A rectangle (maybe with a corner on a side) or a star."""
    if rng.random() < 0.5:
        x0, y0 = rng.uniform(-3, 0), rng.uniform(-3, 0)
        x1, y1 = x0 + rng.uniform(2, 5), y0 + rng.uniform(2, 5)
        ring = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
        if rng.random() < 0.5:
            ring.insert(1, (rng.uniform(x0, x1), y0))
        return ring
    return star(rng, rng.uniform(2, 4), rng.randint(4, 9), jitter=0.4)


def on(a, b, s):
    return (a[0] + s * (b[0] - a[0]), a[1] + s * (b[1] - a[1]))


def hole(rng, ring, holes, contact, snap):
    """A small hole apart from the rest, or touching the outline or a hole: one corner at
    a corner or on a side, or one side along part of a side (from its end or not). The
    corner is moved onto the point touched with the rest of the hole, and then set to it
    exactly if snap (else it may lie a few units of rounding off)."""
    h = star(rng, rng.uniform(0.2, 0.9), rng.randint(3, 6))
    if contact == "apart":
        xs, ys = zip(*ring)
        dx, dy = rng.uniform(min(xs), max(xs)), rng.uniform(min(ys), max(ys))
        return [(x + dx, y + dy) for x, y in h]
    target = ring if contact.startswith("outline") else rng.choice(holes)
    a, b = rng.choice(sides(target))
    if contact.endswith("side"):
        s0, s1 = sorted((0.0 if rng.random() < 0.3 else rng.random(), rng.random()))
        p, q = on(a, b, s0), on(a, b, s1)
        # Apexes on the material side of the side: left of a counter-clockwise outline,
        # right of a counter-clockwise hole.
        turn = (1.0 if shoelace(target) > 0 else -1.0) * (1.0 if target is ring else -1.0)
        nx, ny = turn * (p[1] - q[1]), turn * (q[0] - p[0])
        depth = rng.uniform(0.2, 1.0)
        foot = on(p, q, rng.uniform(0.2, 0.8))
        apexes = [(foot[0] + depth * nx, foot[1] + depth * ny)]
        if rng.random() < 0.5:
            foot = on(p, q, 1.1)
            apexes.insert(0, (foot[0] + 0.5 * depth * nx, foot[1] + 0.5 * depth * ny))
        return [p, q] + apexes
    point = a if contact.endswith("vertex") else on(a, b, rng.random())
    i = rng.randrange(len(h))
    moved = [(x + point[0] - h[i][0], y + point[1] - h[i][1]) for x, y in h]
    if snap:
        moved[i] = point
    return moved


def face_rings(rng, snap=True):
    """An outline and up to four holes that pass `valid`, with the contact of each."""
    ring = outline(rng)
    holes, contacts = [], []
    for _ in range(rng.randint(1, 4)):
        for _ in range(20):
            contact = rng.choice(CONTACTS if holes else CONTACTS[:4])
            h = hole(rng, ring, holes, contact, snap)
            if valid(ring, holes + [h]):
                holes.append(h)
                contacts.append(contact)
                break
    return ring, holes, contacts


def plane(rng):
    """A map of the 2-D rings onto a tilted plane in space, turned in it."""
    n = [rng.gauss(0, 1) for _ in range(3)]
    n = [x / math.hypot(*n) for x in n]
    a = [1.0, 0.0, 0.0] if abs(n[0]) < 0.9 else [0.0, 1.0, 0.0]
    u = [a[1] * n[2] - a[2] * n[1], a[2] * n[0] - a[0] * n[2], a[0] * n[1] - a[1] * n[0]]
    u = [x / math.hypot(*u) for x in u]
    v = [n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]]
    o = [rng.uniform(-5, 5) for _ in range(3)]
    angle = rng.uniform(0, 2 * math.pi)
    c, s = math.cos(angle), math.sin(angle)

    def to_space(p):
        x, y = c * p[0] - s * p[1], s * p[0] + c * p[1]
        return tuple(o[i] + x * u[i] + y * v[i] for i in range(3))
    return to_space


def make_face(rings, to_space, shared, windings):
    """The face of the rings (outline first); equal points one Vertex object if shared,
    else a vertex each. windings[k] reverses ring k."""
    made = {}

    def point(p):
        if shared and p in made:
            return made[p]
        return made.setdefault(p, vertex(*to_space(p)))
    return qf.Face.ByWires([qf.Wire.ByVertices([point(p) for p in (r[::-1] if w else r)],
                                               close=True) for r, w in zip(rings, windings)])


def turned_area(triangle, normal):
    a, b, c = (t.Coordinates() for t in triangle)
    u = [b[i] - a[i] for i in range(3)]
    v = [c[i] - a[i] for i in range(3)]
    return 0.5 * sum(normal[i] * (u[(i + 1) % 3] * v[(i + 2) % 3] - u[(i + 2) % 3] * v[(i + 1) % 3])
                     for i in range(3))


def check_face(seed, snap=True):
    """The failure for the face of this seed, or None."""
    rng = random.Random(seed)
    ring, holes, contacts = face_rings(rng, snap)
    to_space = plane(rng) if rng.random() < 0.5 else (lambda p: (p[0], p[1], 0.0))
    shared = rng.random() < 0.5
    face = make_face([ring] + holes, to_space, shared, [rng.random() < 0.5 for _ in holes + [0]])
    area = abs(shoelace(ring)) - sum(abs(shoelace(h)) for h in holes)
    mesh_area = qf.Mesh.ByFace(face).Area()
    normal = face.Normal()
    turned = [turned_area(t, normal) for t in face.Triangulate()]
    reversed_ = sum(a < -1e-12 * area for a in turned)
    if abs(mesh_area - area) > 1e-9 * area or reversed_ or \
            abs(sum(abs(a) for a in turned) - area) > 1e-9 * area:
        return (seed, contacts, shared, area, mesh_area, reversed_)
    return None


# 2,000 faces in blocks of 100 seeds: the mesh's area is the face's (outline less holes),
# and no triangle turns against the face (those of three points on a side have no area).
# Corners moved onto the point they touch without being set to it exactly touch it to
# within rounding, as computed contacts do: 500 more faces.
@pytest.mark.parametrize("block, snap", [(b, True) for b in range(FACES // 100)]
                         + [(b, False) for b in range(FACES // 100, FACES // 100 + 5)])
def test_touching_holes_mesh_to_the_face_area(block, snap):
    failed = [f for f in (check_face(seed, snap) for seed in range(100 * block, 100 * block + 100))
              if f]
    assert failed == []


# The table meets every contact often.
def test_the_table_of_touching_holes_meets_every_contact():
    met = {}
    for seed in range(FACES):
        _, _, contacts = face_rings(random.Random(seed))
        for c in contacts:
            met[c] = met.get(c, 0) + 1
    assert sorted(met) == sorted(CONTACTS)
    assert min(met.values()) >= 150
