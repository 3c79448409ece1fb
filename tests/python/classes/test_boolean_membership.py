"""Booleans checked by membership: a point is in A op B exactly when op holds of its membership
in A and in B (membership.py generates the operands and says which points it skips)."""
import random

import numpy as np
import pytest
import quorvelid_fast as qf

import membership
from helpers import assert_closed_solid

T = qf.Topology


def prism(z, h, pts):
    face = qf.Face.ByVertices([qf.Vertex.ByCoordinates(x, y, z) for x, y in pts])
    return qf.Cell.Prism(face, h)


def assert_members(result, expected, operands, count=3000, seed=1):
    """result.ContainsPoint equals expected(memberships) at `count` random points of the
    operands' joint box that lie off every operand's boundary."""
    solids = [membership.Solid(c) for c in operands]
    points = membership.sample(random.Random(seed), solids, count)
    members = [s.contains(points) for s in solids]
    got = np.array([result.ContainsPoint(*map(float, q)) for q in points])
    assert int((got != expected(*members)).sum()) == 0


def test_union_of_solids_apart_is_clipped_as_two():
    # Intersection(P0, P1) lies apart from P2 inside its bounding box: their union is one shell
    # of two convex pieces, each convex at every edge, which must not be read as one convex
    # solid (the difference with P3 kept pieces of the union inside P3).
    p0 = prism(0.10524318471089444, 0.9058671883169144, [
        (0.3655488878738067, -0.7401318738888656), (-0.6822854912212324, -2.1282893763214354),
        (-0.6822266543086783, -2.1283320719419976), (0.5733316218054509, -1.873623450865059)])
    p1 = prism(0.4003815468585914, 0.5505106712697762, [
        (-0.1272546405372756, -1.3642137767109985), (-0.2699409153700006, -1.2194823539059862),
        (-0.9781601761641763, -1.5635954363834554), (-0.8766600223950991, -1.8990262678852587),
        (-0.16418118022303546, -1.9024640085169975), (-0.09187188659983181, -1.7818714554893311)])
    p2 = prism(0.5410989374271836, 1.3493317893759156, [
        (0.4069623942972038, -0.5105270740481604), (0.05525638733719063, -0.14078652971504158),
        (-0.4387740245691988, 0.0017912457564381867), (-0.519529328620204, -0.0003126941631476088),
        (-0.5875876753683158, -0.007297375721842192), (0.16868523014730274, -1.732688843913544),
        (0.47303614423713847, -1.2925405395854546)])
    p3 = prism(0.37519080224491086, 1.3223552935830114, [
        (0.28721809332356585, -1.8750191882775311), (0.3782159870699566, -1.6436930860070866),
        (0.369333525736945, -1.1499834817014785), (0.13009439683081456, -1.0601321985533838),
        (-0.47139260589853776, -1.2001947779693536), (-0.2938527174261717, -2.3632397019252713),
        (0.08727520551359327, -2.2957437290906806), (0.24442928646687254, -2.227543748933893)])
    u = T.Union(T.Intersection(p0, p1), p2)
    d = T.Difference(u, p3)
    assert_closed_solid(d)
    assert d.Volume(mantissa=None) == pytest.approx(1.016512, abs=1e-6)
    assert_members(d, lambda a0, a1, a2, a3: ((a0 & a1) | a2) & ~a3, [p0, p1, p2, p3])


@pytest.mark.parametrize("shift", [1e-5, 3e-5])
@pytest.mark.parametrize("u, v", [(32, 16), (48, 24), (64, 32)])
def test_spheres_shifted_a_little(u, v, shift):
    # The fillers where the two north poles cross are fanned into triangles; two fans over
    # one diagonal left it walked four times, an open shell of volume 0.
    a = qf.Cell.Sphere(u_segments=u, v_segments=v)
    b = qf.Cell.Sphere(center_x=shift, u_segments=u, v_segments=v)
    union, common = T.Union(a, b), T.Intersection(a, b)
    for r in (union, common):
        assert_closed_solid(r)
    assert union.Volume(mantissa=None) + common.Volume(mantissa=None) == pytest.approx(
        2 * a.Volume(mantissa=None), abs=1e-6 * a.Area())
    assert_members(union, lambda x, y: x | y, [a, b], count=500)


@pytest.mark.parametrize("degrees", [1e-4, 1e-3])
def test_fine_sphere_turned_a_little(degrees):
    # Pieces of the two a weld step apart were welded into rings laid over their reverses,
    # which walked an edge at the pole four times: an open shell of volume 0.
    a = qf.Cell.Sphere(u_segments=126, v_segments=63)
    b = T.Rotate(qf.Cell.Sphere(u_segments=126, v_segments=63), qf.Vertex.ByCoordinates(0, 0, 0),
                 [0.3, 0.5, 0.8], degrees)
    union = T.Union(a, b)
    shells = T.Shells(union)
    assert len(shells) == 1 and shells[0].IsClosed()
    # Within the weld's step over the area of the true volume, a's and a little more.
    assert union.Volume(mantissa=None) == pytest.approx(a.Volume(mantissa=None), abs=1e-6 * a.Area())


def test_solids_united_with_their_copies_turned_a_little():
    # Faces of a solid and of its copy turned by 1e-6 to 1e-2 degree: a piece of one spanning
    # the other's plane by less than 1e-7 was cut where the two nearly equal planes cross,
    # leaving slivers the weld could not part (open shells, points on the wrong side).
    report = membership.run(seed=4, pairs=90, chains=0, modes=("turn",))
    assert report.problems == []


def test_random_pairs_and_chains():
    # A fixed slice of the long run (bench/bench_boolean_membership.py), every placement.
    report = membership.run(seed=7, pairs=150, chains=30, points_per_result=200)
    assert report.problems == []
    assert report.disagreements == 0
    assert report.results >= 500


def test_union_with_an_operand_it_holds():
    # A box turned and a prism turned, united; then that union with the box again. The union's
    # face on the prism's side runs out to the box's corner and back along a box face, so a
    # cut of it by that face plane left a needle 1e-12 wide whose plane split the box's inside:
    # part of the box read as outside the union (the second union open, a corner left over by
    # the difference).
    v = qf.Vertex.ByCoordinates
    box = T.Rotate(qf.Cell.Box(0.037878303079852294, -0.23820728813329284, -0.14370598539681056,
                               0.5583073712793178, 0.9723140991769483, 0.7189584697964317),
                   v(0.3170319887195112, 0.24794976145518133, 0.2157732495014053),
                   [-0.610279562657344, 1.2501355722840695, -1.234538079728434], 155.48906482122985)
    z = -0.17443566988273662
    base = prism(z, 0.9977539100171424, [(0.799226527699288, 0.8791499652725032),
                                         (-0.34721348352173953, 1.098073466578482),
                                         (-0.24493377432520724, -0.20080697635224676),
                                         (0.44712077133896444, 0.017996978051338874)])
    other = T.Rotate(base, v(0.22600652208877425, 0.4486332451131176, 0.3244412851258346),
                     [1.958270382402693, 0.7443476998535917, -0.43187321713555277],
                     17.531579664582473)
    union = T.Union(box, other)
    again = T.Union(union, box)
    assert_closed_solid(again)
    assert again.Volume(mantissa=None) == pytest.approx(union.Volume(mantissa=None), rel=1e-12)
    assert_members(again, lambda a, b: a | b, [box, other], count=1000)
    with pytest.raises(ValueError, match="empty geometry"):
        T.Difference(box, union)


def test_union_whose_face_walks_a_spike_reads_its_inside():
    # A box, a cylinder and a turned torus united: one face of the result, in the box's side
    # plane, walks out along a spike and back around a triangle. Read with each corner once,
    # its ring folded across the box's side and rays through the fold counted it wrongly:
    # points inside the box read as outside the union.
    v = qf.Vertex.ByCoordinates
    w, l, h = 0.4102408228032355, 1.344508038653715, 1.4320222904776347
    box = qf.Cell.Box(0.796829229568397 - w / 2, 0.8817868865802275 - l / 2,
                      0.2205434859682539 - h / 2, w, l, h)
    cylinder = qf.Cell.Cylinder(0.779287866956969, 0.316267936992141, 0.045485483094116264 - 0.5,
                                0.5811642806855414, 0.9439182444603569, 16)
    torus = qf.Cell.Torus(1.4466084333154878, 0.227039820908377, -0.256272367450915,
                          0.8576072661212849, 0.19247105872131426, 24, 12)
    torus = T.Rotate(torus, v(*membership.centre_of(torus)),
                     [0.6277614361803602, -2.182552535600737, 1.2212025154109054],
                     52.60944540870045)
    union = T.Union(torus, T.Union(box, cylinder))
    assert all(s.IsClosed() for s in T.Shells(union))
    for p in [(0.8375186648973298, 0.798303335216165, -0.1409019786961891),
              (0.6738516718869987, 0.8343403294165143, -0.09919506602050548),
              (0.7953794853359466, 0.7157010978563474, -0.17576529951010922)]:
        assert union.ContainsPoint(*p)
    assert_members(union, lambda a, b, c: a | b | c, [torus, box, cylinder], count=1000)
