"""Booleans of a solid with its copy turned or shifted a little: nearly coplanar faces
everywhere, cut where they cross at tiny angles. Checked by closed shells, membership at
random points (membership.py), inclusion-exclusion of volumes, and the volumes themselves:
the copy's surface lies within the largest distance a vertex moved of the solid's, so the
union and the intersection are the solid, and the difference empty, within that distance
times the area."""
import random

import numpy as np
import pytest
import quorvelid_fast as qf

import membership
from helpers import assert_shells_closed

T = qf.Topology


def vertex(*xyz):
    return qf.Vertex.ByCoordinates(*xyz)


def check_near_copy(a, b, seed=0, points=150):
    moved = [np.subtract(q.Coordinates(), p.Coordinates()) for p, q in zip(a.Vertices(), b.Vertices())]
    va, vb, area = a.Volume(mantissa=None), b.Volume(mantissa=None), a.Area()
    # The weld moves a vertex by at most the merge step (1e-6).
    weld = 2e-6 * area + 1e-9 * (va + vb)
    bound = max(np.linalg.norm(m) for m in moved) * area + weld
    solids = [membership.Solid(a), membership.Solid(b)]
    pts = membership.sample(random.Random(seed), solids, points)
    ma, mb = (s.contains(pts) for s in solids)
    volumes = {}
    for op in membership.OPERATIONS:
        result, error = membership.outcome(op, a, b)
        if result is None:
            assert error in membership.EMPTY_TEXTS
            assert not membership.apply(op, ma, mb).any()
            volumes[op] = 0.0
            continue
        assert_shells_closed(result)
        got = np.array([result.ContainsPoint(*map(float, q)) for q in pts])
        assert int((got != membership.apply(op, ma, mb)).sum()) == 0, op
        volumes[op] = result.Volume(mantissa=None)
    assert volumes["Union"] + volumes["Intersection"] == pytest.approx(va + vb, abs=weld)
    assert volumes["Difference"] + volumes["Intersection"] == pytest.approx(va, abs=weld)
    assert volumes["Union"] == pytest.approx(va, abs=bound)
    assert volumes["Intersection"] == pytest.approx(va, abs=bound)
    assert volumes["Difference"] == pytest.approx(0.0, abs=bound)


def near_copy(seed):
    """A sphere (8x4 to 64x32) or a cylinder (8 to 256 sides) near the origin and its copy
    turned by 1e-6 to 1e-2 degrees about a random axis through a point near its centre, or
    shifted by 1e-9 to 1e-3 along a random direction; a third of the pairs both moved 1e6
    along an axis."""
    rnd = random.Random(seed)
    c = [rnd.uniform(-1, 1) for _ in range(3)]
    if rnd.random() < 0.5:
        u = rnd.choice((8, 12, 16, 24, 32, 48, 64))
        v = max(4, min(u // 2, rnd.choice((4, 6, 8, 12, 16, 24, 32))))
        a = qf.Cell.Sphere(*c, rnd.uniform(0.5, 1.0), u, v)
    else:
        a = qf.Cell.Cylinder(*c, rnd.uniform(0.5, 1.0), rnd.uniform(0.5, 1.5),
                             rnd.choice((8, 16, 32, 64, 128, 256)))
    if rnd.random() < 0.5:
        origin = vertex(*(x + rnd.uniform(-0.1, 0.1) for x in c))
        b = T.Rotate(a, origin, [rnd.gauss(0, 1) for _ in range(3)], 10 ** rnd.uniform(-6, -2))
    else:
        d = np.array([rnd.gauss(0, 1) for _ in range(3)])
        b = T.Translate(a, *(d * 10 ** rnd.uniform(-9, -3) / np.linalg.norm(d)))
    if rnd.random() < 1 / 3:
        far = [0.0, 0.0, 0.0]
        far[rnd.randrange(3)] = rnd.choice((-1e6, 1e6))
        a, b = T.Translate(a, *far), T.Translate(b, *far)
    return a, b


# Past the first 48, thin differences read at points inside both operands: wedges between
# the sides of a cylinder and its turned copy (309, 572, 725), and a far cylinder's shifted
# copy (245), whose sliver faces lean from their corners by the rounding of their corners.
# Far spheres' turned copies (54, 91, 284, 474) leave slivers along whole columns of faces,
# their sides crossing from row to row: filled across, not by chords through the solid.
@pytest.mark.parametrize("seed", [*range(48), 54, 91, 245, 284, 309, 474, 572, 725])
def test_near_copies(seed):
    check_near_copy(*near_copy(seed), seed)


# Slivers along an edge of the faces beside them, whose seams' cut points stay.
@pytest.mark.parametrize("seed", [378, 955])
def test_near_copies_with_slivers_along_an_edge(seed):
    check_near_copy(*near_copy(seed), seed)


def sphere_turned_twice():
    # A coarse sphere's copy turned by 2.6e-5 degrees: whole pole-fan triangles meet along
    # crowded edges within the fold merge's angle, but across a crease of the fan.
    a = qf.Cell.Sphere(-0.7899787695720384, 0.6743447063719656, 0.4298400675715981,
                       0.5756862591353796, 24, 4)
    a = T.Rotate(a, vertex(-0.7899787695720384, 0.6743447063719656, 0.42984006757159804),
                 [-1.2786074297151098, -0.649112109027347, 1.1459626598095367], 59.19552488119094)
    b = T.Rotate(a, vertex(-0.7899787695720385, 0.6743447063719656, 0.42984006757159815),
                 [1.525551223452599, 0.45531340215163774, -0.3524853838722643],
                 2.596712779923938e-05)
    return a, b


def sphere_turned():
    a = qf.Cell.Sphere(0.5916755773344065, -0.9627819181900217, -0.2738298462508568,
                       0.9634684008260879, 8, 12)
    b = T.Rotate(a, vertex(0.5916755773344065, -0.9627819181900217, -0.2738298462508568),
                 [0.9853758186528072, -1.7273654462297359, 0.4796448167333142],
                 4.0011680581324716e-05)
    return a, b


def cylinder_turned():
    # The caps lie over one another, 3e-5 apart at the rim: a wedge of the difference, not
    # a layer the weld may fold away.
    a = qf.Cell.Cylinder(-0.033737667584121, -0.49534837762188966, 0.28203513058325136,
                         0.6440421713142558, 0.6946743608118702, 48)
    b = T.Rotate(a, vertex(-0.033737667584121, -0.4953483776218897, 0.6293723109891864),
                 [2.430906534000728, -0.05536972923030286, -1.15077451783372],
                 0.003173913796747896)
    return a, b


def cylinder_shifted_far():
    a = qf.Cell.Cylinder(-0.05352077399153954, -0.5929326784733087, 0.4155684142677798,
                         0.45782634082244467, 0.31385703436239043, 48)
    b = T.Translate(a, -5.691491620283196e-10, -1.379807911133805e-08, -1.2890488080126399e-08)
    return T.Translate(a, 0, -1e6, 0), T.Translate(b, 0, -1e6, 0)


def fine_cylinder_turned():
    # Each 128-point cap spans its copy's plane within the near-plane tolerance, so it lies
    # on that plane, however long the ring the chain walk reads.
    a = qf.Cell.Cylinder(0.2, -0.3, -0.5, 0.8, 1.2, 128)
    b = T.Rotate(a, vertex(0.25, -0.28, 0.12), [0.3, -0.5, 0.8], 2e-6)
    return a, b


def cone_turned():
    # Joined pieces of two side faces leave slivers a weld step wide along an edge of the
    # face beside them: with their cut points dropped, that edge would be walked four times.
    a = qf.Cell.Cone(0.680895530203635, 0.021917098329961027, 0.06824547646040435,
                     0.8381398442213113, 0.9262631166620339, 16)
    a = T.Rotate(a, vertex(0.680895530203635, 0.021917098329961027, 0.5313770347914213),
                 [0.9647946243000807, 0.4738754207076259, -1.227848536775485], 175.91292323524536)
    b = T.Rotate(a, vertex(0.8870857487006781, 0.2435573187078877, 0.4696092475178144),
                 [0.9950721199391085, 1.9053755659197031, -0.12368090637817285],
                 0.00039585429104255655)
    return a, b


@pytest.mark.parametrize("make", [sphere_turned_twice, sphere_turned, cylinder_turned,
                                  cylinder_shifted_far, fine_cylinder_turned, cone_turned])
def test_near_copies_that_lost_volume(make):
    check_near_copy(*make())
