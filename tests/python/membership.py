"""Random Boolean operands and chains, checked by membership.

For cells A and B a point lies in A op B exactly when op holds of its membership in A and in B,
so at random points `result.ContainsPoint` must equal the operation applied to the operands'
own `ContainsPoint`. That catches pieces put on the wrong side, which volume sums miss (a piece
on the wrong side goes to the union and the intersection alike). Each result is also checked
for closed shells, and each pair for inclusion-exclusion of volumes:
vol(A | B) + vol(A & B) = vol(A) + vol(B) and vol(A - B) + vol(A & B) = vol(A).

Points within BOUNDARY of an operand's boundary are skipped: there membership is ambiguous
(ContainsPoint on a face, and a result's faces may lie up to the Boolean's merge step off the
operands' planes). A point is within BOUNDARY of a triangle of an operand's mesh when it lies
within BOUNDARY of the triangle's plane and inside the triangle's bounding box grown by
BOUNDARY: a superset of the points that near, so every point kept is farther.

The generator is seeded: `run(seed, pairs, chains)` gives the same cases for the same arguments.
tests/python/classes/test_boolean_membership.py runs a fixed slice; bench/bench_boolean_membership.py
the long run.
"""
import math
import random

import numpy as np
import quorvelid_fast as qf

T = qf.Topology
BOUNDARY = 1e-5
OPERATIONS = ("Union", "Intersection", "Difference")
EMPTY_TEXTS = ("Boolean operation resulted in empty geometry", "No intersection",
               "No intersection - cells do not overlap")


def apply(op, a, b):
    return {"Union": a | b, "Intersection": a & b, "Difference": a & ~b}[op]


# ---- operands ----

def star_prism(rnd, centre, close_corners=False):
    """A prism over a base star-shaped about its centre (corners at increasing angles less
    than a half-turn apart, so the outline is simple), some with two corners about 1e-4
    apart."""
    n = rnd.randint(4, 9)
    angles = [2 * math.pi * (i + rnd.uniform(0.1, 0.9)) / n for i in range(n)]
    radii = [rnd.uniform(0.3, 1.0) for _ in range(n)]
    if close_corners:
        k = rnd.randrange(n)
        angles.insert(k + 1, angles[k] + rnd.uniform(0.2e-4, 1e-4) / radii[k])
        radii.insert(k + 1, radii[k] + rnd.uniform(-1e-4, 1e-4))
    pts = [(centre[0] + r * math.cos(a), centre[1] + r * math.sin(a)) for a, r in zip(angles, radii)]
    z = centre[2] - rnd.uniform(0.2, 0.8)
    face = qf.Face.ByVertices([qf.Vertex.ByCoordinates(x, y, z) for x, y in pts])
    return qf.Cell.Prism(face, rnd.uniform(0.3, 1.5))


def operand(rnd, centre, kind=None):
    """One solid of about unit size near `centre`; some rotated about their own centre."""
    kind = kind or rnd.choice(("box", "box", "prism", "prism_close", "cylinder", "sphere",
                               "cone", "torus"))
    cx, cy, cz = centre
    if kind == "box":
        w, l, h = (rnd.uniform(0.3, 1.5) for _ in range(3))
        cell = qf.Cell.Box(cx - w / 2, cy - l / 2, cz - h / 2, w, l, h)
    elif kind in ("prism", "prism_close"):
        cell = star_prism(rnd, centre, kind == "prism_close")
    elif kind == "cylinder":
        cell = qf.Cell.Cylinder(cx, cy, cz - 0.5, rnd.uniform(0.3, 1.0), rnd.uniform(0.3, 1.5),
                                rnd.choice((3, 5, 8, 16, 32, 48)))
    elif kind == "sphere":
        cell = qf.Cell.Sphere(cx, cy, cz, rnd.uniform(0.3, 1.0), rnd.choice((4, 8, 16, 24)),
                              rnd.choice((2, 4, 8, 12)))
    elif kind == "cone":
        cell = qf.Cell.Cone(cx, cy, cz - 0.5, rnd.uniform(0.3, 1.0), rnd.uniform(0.3, 1.5),
                            rnd.choice((3, 6, 16)))
    else:
        cell = qf.Cell.Torus(cx, cy, cz, rnd.uniform(0.5, 1.0), rnd.uniform(0.1, 0.3),
                             rnd.choice((8, 12, 24)), rnd.choice((4, 6, 12)))
    if rnd.random() < 0.3:
        cell = rotated(cell, rnd, rnd.uniform(0, 180))
    return cell


def centre_of(cell):
    (x0, y0, z0), (x1, y1, z1) = bounds(cell)
    return ((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2)


def rotated(cell, rnd, degrees):
    """The cell turned by `degrees` about a random axis through its centre."""
    axis = [rnd.gauss(0, 1) for _ in range(3)]
    return T.Rotate(cell, qf.Vertex.ByCoordinates(*centre_of(cell)), axis, degrees)


def bounds(cell):
    xs = np.array([v.Coordinates() for v in cell.Vertices()])
    return tuple(xs.min(axis=0)), tuple(xs.max(axis=0))


def box_cell(lo, hi):
    return qf.Cell.Box(*lo, *(h - l for l, h in zip(lo, hi)))


MODES = ("overlap", "overlap", "overlap", "shared_face", "edge", "vertex", "inside", "identical",
         "shift", "turn")


def pair(rnd, modes=MODES):
    """Two operands and the name of how they were placed (one of `modes`)."""
    mode = rnd.choice(modes)
    c = (rnd.uniform(-1, 1), rnd.uniform(-1, 1), rnd.uniform(-1, 1))
    if mode == "overlap":
        a = operand(rnd, c)
        b = operand(rnd, tuple(x + rnd.uniform(-0.8, 0.8) for x in c))
    elif mode in ("shared_face", "edge", "vertex"):
        lo = np.array(c)
        hi = lo + [rnd.uniform(0.3, 1.5) for _ in range(3)]
        a = box_cell(lo, hi)
        # B's box starts at A's far corner on 1, 2 or 3 axes (touching along a face, an edge
        # or at a vertex) or, on a face, overlaps A with its side planes shared.
        touch = {"shared_face": 1, "edge": 2, "vertex": 3}[mode]
        axes = rnd.sample(range(3), touch)
        blo, bhi = lo.copy(), hi.copy()
        for k in range(3):
            if k in axes:
                blo[k], bhi[k] = hi[k], hi[k] + rnd.uniform(0.3, 1.0)
            elif rnd.random() < 0.5:
                blo[k] = rnd.choice((lo[k], lo[k] + rnd.uniform(0, hi[k] - lo[k])))
        if mode == "shared_face" and rnd.random() < 0.5:
            blo[axes[0]] = lo[axes[0]] + rnd.uniform(0, hi[axes[0]] - lo[axes[0]])
        b = box_cell(blo, bhi)
        if rnd.random() < 0.5:
            # The same placements, turned together: no longer the box route.
            deg, axis = rnd.uniform(0, 90), [rnd.gauss(0, 1) for _ in range(3)]
            origin = qf.Vertex.ByCoordinates(*c)
            a, b = (T.Rotate(x, origin, axis, deg) for x in (a, b))
    elif mode == "inside":
        a = operand(rnd, c)
        b = T.Scale(a, qf.Vertex.ByCoordinates(*centre_of(a)), *(rnd.uniform(0.3, 0.9),) * 3)
        if rnd.random() < 0.5:
            a, b = b, a
    else:
        kind = rnd.choice(("box", "prism", "cylinder", "sphere", "cone"))
        state = rnd.getstate()
        a = operand(rnd, c, kind)
        rnd.setstate(state)
        b = operand(rnd, c, kind)  # the same solid again, on vertices of its own
        if mode == "shift":
            d = 10 ** rnd.uniform(-9, -3)
            u = np.array([rnd.gauss(0, 1) for _ in range(3)])
            u *= d / np.linalg.norm(u)
            b = T.Translate(b, *u)
        elif mode == "turn":
            b = rotated(b, rnd, 10 ** rnd.uniform(-6, -2))
    if rnd.random() < 0.1:
        # Far from the origin: both moved by 1e6 along a random axis.
        d = [0.0, 0.0, 0.0]
        d[rnd.randrange(3)] = rnd.choice((-1e6, 1e6))
        a, b = T.Translate(a, *d), T.Translate(b, *d)
        mode += " far"
    return a, b, mode


# ---- membership ----

class Solid:
    """An operand's membership and what skipping points near its boundary needs."""

    def __init__(self, cell):
        self.cell = cell
        positions, triangles = [], []
        for line in qf.Mesh.ByCell(cell).ToOBJ().splitlines():
            kind, *fields = line.split()
            if kind == "v":
                positions.append([float(x) for x in fields])
            elif kind == "f":
                triangles.append([int(f.split("//")[0]) - 1 for f in fields])
        p = np.array(positions).reshape(-1, 3)
        t = p[np.array(triangles, dtype=int).reshape(-1, 3)]
        n = np.cross(t[:, 1] - t[:, 0], t[:, 2] - t[:, 0])
        length = np.linalg.norm(n, axis=1)
        keep = length > 0
        self.normal = n[keep] / length[keep, None]
        self.origin = t[keep, 0]
        self.lo = t[keep].min(axis=1) - BOUNDARY
        self.hi = t[keep].max(axis=1) + BOUNDARY
        self.box = (p.min(axis=0), p.max(axis=0)) if len(p) else bounds(cell)

    def near(self, points):
        """Per point: within BOUNDARY of the boundary (or possibly so)."""
        out = np.zeros(len(points), dtype=bool)
        for i, q in enumerate(points):
            inside = np.all((self.lo <= q) & (q <= self.hi), axis=1)
            if inside.any():
                d = np.abs(np.einsum("ij,ij->i", self.normal[inside], q - self.origin[inside]))
                out[i] = bool((d <= BOUNDARY).any())
        return out

    def contains(self, points):
        return np.array([self.cell.ContainsPoint(*map(float, q)) for q in points], dtype=bool)


def sample(rnd, solids, count):
    """Points in the union of the operands' boxes (grown by a tenth), half of them in the
    overlap of the first two, where the cuts are; those near a boundary left out."""
    lo = np.min([s.box[0] for s in solids], axis=0)
    hi = np.max([s.box[1] for s in solids], axis=0)
    grow = 0.1 * (hi - lo) + 1e-3
    lo, hi = lo - grow, hi + grow
    olo = np.maximum(solids[0].box[0], solids[1].box[0]) - 1e-3
    ohi = np.minimum(solids[0].box[1], solids[1].box[1]) + 1e-3
    if np.any(ohi < olo):
        olo, ohi = lo, hi
    # Offsets drawn about the box's centre keep their digits far from the origin.
    centre = (lo + hi) / 2
    pts = [centre + [rnd.uniform(a - c, b - c) for a, b, c in zip(*box, centre)]
           for k in range(count) for box in [(lo, hi) if k % 2 else (olo, ohi)]]
    pts = np.array(pts)
    near = np.zeros(count, dtype=bool)
    for s in solids:
        near |= s.near(pts)
    return pts[~near]


class Report:
    def __init__(self):
        self.cases = 0
        self.results = 0
        self.points = 0
        self.disagreements = 0
        self.problems = []

    def fail(self, case, text):
        self.problems.append(f"{case}: {text}")


def outcome(op, a, b):
    """The result cell, or None when the operation says it is empty."""
    try:
        return getattr(T, op)(a, b), None
    except ValueError as e:
        return None, str(e)


def check_result(report, case, result, error, expected, points):
    """Closed shells and membership of one result; the count of disagreeing points."""
    report.results += 1
    if result is None:
        if error not in EMPTY_TEXTS:
            report.fail(case, f"error {error!r}")
            return 0
        bad = int(expected.sum())
        if bad:
            report.fail(case, f"{error!r} but {bad} sample points are inside")
        report.disagreements += bad
        return bad
    shells = T.Shells(result)
    if not shells or not all(s.IsClosed() for s in shells):
        report.fail(case, "open shell")
    got = np.array([result.ContainsPoint(*map(float, q)) for q in points], dtype=bool)
    bad = int((got != expected).sum())
    report.points += len(points)
    if bad:
        report.disagreements += bad
        report.fail(case, f"{bad} of {len(points)} points on the wrong side")
    return bad


def check_pair(report, rnd, a, b, mode, points_per_result):
    case = f"pair {report.cases} ({mode})"
    report.cases += 1
    sa, sb = Solid(a), Solid(b)
    pts = sample(rnd, [sa, sb], points_per_result)
    ma, mb = sa.contains(pts), sb.contains(pts)
    volumes = {}
    for op in OPERATIONS:
        result, error = outcome(op, a, b)
        check_result(report, f"{case} {op}", result, error, apply(op, ma, mb), pts)
        volumes[op] = 0.0 if result is None else result.Volume(mantissa=None)
    va, vb = a.Volume(mantissa=None), b.Volume(mantissa=None)
    # Welding moves a vertex by at most the merge step (1e-6): the volume by at most that
    # times the area.
    slack = 1e-6 * (a.Area() + b.Area()) + 1e-9 * (va + vb)
    if abs(volumes["Union"] + volumes["Intersection"] - va - vb) > slack:
        report.fail(case, f"union + intersection {volumes['Union'] + volumes['Intersection']!r}"
                    f" != {va + vb!r}")
    if abs(volumes["Difference"] + volumes["Intersection"] - va) > slack:
        report.fail(case, f"difference + intersection "
                    f"{volumes['Difference'] + volumes['Intersection']!r} != {va!r}")


def check_chain(report, rnd, points_per_result):
    """3 to 5 operations on a pool of operands and earlier results."""
    case = f"chain {report.cases}"
    report.cases += 1
    c = (rnd.uniform(-1, 1), rnd.uniform(-1, 1), rnd.uniform(-1, 1))
    count = rnd.randint(3, 5)
    leaves = [operand(rnd, tuple(x + rnd.uniform(-0.6, 0.6) for x in c)) for _ in range(count)]
    solids = [Solid(x) for x in leaves]
    pts = sample(rnd, solids, points_per_result)
    members = [s.contains(pts) for s in solids]
    # The pool: (cell or None when empty, membership). Each step takes one new operand and
    # one from the pool, or two from the pool.
    pool = [(leaves[0], members[0])]
    fresh = 1
    for step in range(count):
        if fresh < count and (rnd.random() < 0.7 or len(pool) < 2):
            left, right = rnd.choice(pool), (leaves[fresh], members[fresh])
            fresh += 1
            if rnd.random() < 0.5:
                left, right = right, left
        else:
            left, right = rnd.sample(pool, 2)
        op = rnd.choice(OPERATIONS)
        expected = apply(op, left[1], right[1])
        if left[0] is None or right[0] is None:
            # An empty operand: the result is the other one, or empty.
            keep = {"Union": left[0] or right[0], "Intersection": None,
                    "Difference": left[0] if right[0] is None else None}[op]
            pool.append((keep, expected))
            continue
        result, error = outcome(op, left[0], right[0])
        check_result(report, f"{case} step {step} {op}", result, error, expected, pts)
        pool.append((result, expected))


def run(seed, pairs, chains, points_per_result=300, progress=None, modes=MODES):
    rnd = random.Random(seed)
    report = Report()
    for k in range(pairs):
        a, b, mode = pair(rnd, modes)
        check_pair(report, rnd, a, b, mode, points_per_result)
        if progress and (k + 1) % progress == 0:
            print(f"  {k + 1} pairs, {report.disagreements} disagreements", flush=True)
    for k in range(chains):
        check_chain(report, rnd, points_per_result)
        if progress and (k + 1) % progress == 0:
            print(f"  {k + 1} chains, {report.disagreements} disagreements", flush=True)
    return report
