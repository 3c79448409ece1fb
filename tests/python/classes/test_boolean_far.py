"""Booleans of operands far from the origin: each result is right (closed, volumes by
inclusion-exclusion and equal to the same Boolean computed at the origin, membership at random
points) or the operation refuses with its text and creates nothing."""
import math
import random

import numpy as np
import pytest
import quorvelid_fast as qf

import membership
from helpers import assert_shells_closed, creates, raises_exactly

T = qf.Topology
OPS = membership.OPERATIONS
KINDS = ("sphere", "cylinder", "cone", "box", "prism")
PLACEMENTS = ("overlap", "shift", "turn")
TOO_FAR = "reaches too far from the origin."
# (distance along one axis, scale of the solids, the refusal allowed there or None). Turned and
# curved operands are cut in a frame near them up to 2^24 from the origin; past that an operation
# that would cut a polygon is refused, and one that keeps or drops polygons whole is exact.
POSITIONS = [
    (1e3, 1.0, None), (1e6, 1.0, None), (1.6e7, 1.0, None), (1e6, 100.0, None),
    (1e9, 1.0, TOO_FAR), (1e10, 1.0, TOO_FAR), (1e10, 1000.0, TOO_FAR), (1e11, 1.0, TOO_FAR),
    (1e12, 1e5, TOO_FAR),
]


def operands(kind, placement, rnd):
    """A solid about a unit across at the origin and a second one: another solid of the kind
    overlapping it, or the same solid again shifted by 1e-9..1e-3 or turned by 1e-6..1e-2
    degree. Boxes are turned first (not the box route)."""
    def solid(r):
        cell = membership.operand(r, (0.0, 0.0, 0.0), kind)
        return membership.rotated(cell, r, 35.0) if kind == "box" else cell

    state = rnd.getstate()
    a = solid(rnd)
    if placement == "overlap":
        b = T.Translate(solid(rnd), *(rnd.uniform(-0.3, 0.3) for _ in range(3)))
    else:
        rnd.setstate(state)
        b = solid(rnd)
        if placement == "shift":
            u = np.array([rnd.gauss(0, 1) for _ in range(3)])
            b = T.Translate(b, *(u * 10 ** rnd.uniform(-9, -3) / np.linalg.norm(u)))
        else:
            b = membership.rotated(b, rnd, 10 ** rnd.uniform(-6, -2))
    return a, b


def volume(cell):
    return 0.0 if cell is None else cell.Volume(mantissa=None)


@pytest.mark.parametrize("distance, scale, refusal", POSITIONS)
@pytest.mark.parametrize("placement", PLACEMENTS)
@pytest.mark.parametrize("kind", KINDS)
def test_far_operands_right_or_refused(kind, placement, distance, scale, refusal):
    seed = KINDS.index(kind) * 100 + PLACEMENTS.index(placement) * 10 + POSITIONS.index(
        (distance, scale, refusal))
    rnd = random.Random(seed)
    origin = qf.Vertex.ByCoordinates(0, 0, 0)
    a0, b0 = (T.Scale(x, origin, scale, scale, scale) for x in operands(kind, placement, rnd))
    # Moved out along one axis, either way; a0 and b0 are the far operands moved back
    # (exactly: every coordinate lies within a factor of two of the offset).
    move = [0.0, 0.0, 0.0]
    move[seed % 3] = distance * rnd.choice((-1.0, 1.0))
    a, b = T.Translate(a0, *move), T.Translate(b0, *move)
    a0, b0 = (T.Translate(x, *(-m for m in move)) for x in (a, b))
    slack = 1e-6 * (a0.Area() + b0.Area())
    solids = [membership.Solid(a0), membership.Solid(b0)]
    points = membership.sample(rnd, solids, 200)
    inside = [s.contains(points) for s in solids]
    volumes = {}
    for op in OPS:
        before = qf.store_stats()
        far, text = membership.outcome(op, a, b)
        if text and text.startswith("Topology."):
            # Refused where the cuts would cut a polygon: nothing is created.
            assert refusal and text == f"Topology.{op} - Error: cell1 {refusal}"
            assert qf.store_stats() == before
            volumes[op] = None
            continue
        near, near_text = membership.outcome(op, a0, b0)
        assert text == near_text
        expected = membership.apply(op, *inside)
        if far is None:
            assert text in membership.EMPTY_TEXTS and not expected.any()
            volumes[op] = 0.0
            continue
        assert_shells_closed(far)
        back = T.Translate(far, *(-m for m in move))
        volumes[op] = volume(back)
        assert volumes[op] == pytest.approx(volume(near), abs=slack)
        if placement != "turn" and not refusal:
            # Cut in a frame near the operands: the vertices found at the origin, new ones
            # rounded once out there. (Cuts between faces turned by under 1e-2 degree from
            # each other lie only to the rounding over the sine of their angle.)
            got, want = (np.array([v.Coordinates() for v in x.Vertices()]) for x in (back, near))
            assert got.shape == want.shape
            assert np.abs(got - want).max() <= 1e-9 * scale
        got = np.array([back.ContainsPoint(*map(float, q)) for q in points])
        assert int((got != expected).sum()) == 0
    if None in volumes.values():
        return
    va, vb = volume(a0), volume(b0)
    assert volumes["Union"] + volumes["Intersection"] == pytest.approx(va + vb, abs=slack)
    assert volumes["Difference"] + volumes["Intersection"] == pytest.approx(va, abs=slack)


class Replay:
    """Plays back the draws membership.pair made for one case of a seeded run."""

    def __init__(self, values):
        self.values = list(values)

    def draw(self, *args, **kwargs):
        return self.values.pop(0)

    choice = uniform = gauss = random = randrange = randint = draw

    def getstate(self):
        return None

    def setstate(self, state):
        pass


# Cylinders 1e6 from the origin with copies shifted or turned a little (pairs 1998, 5172 and
# 7897 of the run of seed 45): cut where they lay, the union lost pieces.
LONG_RUN_PAIRS = [
    ["shift", -0.05352077399153954, -0.5929326784733087, 0.9155684142677798, "cylinder",
     0.45782634082244467, 0.31385703436239043, 48, 0.6621170213538397, 0.45782634082244467,
     0.31385703436239043, 48, 0.6621170213538397, -7.723741571591601, -0.06733479139259674,
     -1.6324205332560335, -1.5250454252287509, 0.014681007853357131, -1000000.0, 1],
    ["turn", -0.4060856179825105, -0.15611585798739092, -0.9825148212387802, "cylinder",
     0.5702387054019734, 0.7148162285319516, 48, 0.4886279851858517, 0.5702387054019734,
     0.7148162285319516, 48, 0.4886279851858517, -4.248186750606551, -0.10196989024235363,
     1.1615019217573266, -0.12972980912494506, 0.024890006511276486, 1000000.0, 2],
    ["turn", 0.009980637691487049, -0.6663662447000303, 0.8272788017032162, "cylinder",
     0.5305389865011522, 0.4746501733745686, 48, 0.9221337093860238, 0.5305389865011522,
     0.4746501733745686, 48, 0.9221337093860238, -4.25455689945667, 2.5024755082574015,
     0.010842305821937081, 0.1102486133953714, 0.04553054354175201, -1000000.0, 1],
]


@pytest.mark.parametrize("draws", LONG_RUN_PAIRS)
def test_long_run_pairs_far_from_the_origin(draws):
    a, b, mode = membership.pair(Replay(draws))
    assert mode.endswith(" far")
    report = membership.Report()
    membership.check_pair(report, random.Random(1), a, b, mode, 1000)
    assert report.problems == []
