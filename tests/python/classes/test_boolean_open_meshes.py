"""Boolean results whose shells are closed but whose mesh does not yet read back as a closed
surface (an edge used once one way and not, or twice, the other). Each row fails today; a row
that starts passing (strict) moves back to its test's closed-solid check."""
import pytest

import quorvelid_fast as qf
from helpers import assert_mesh_closed
from test_boolean_cliffs import comb
from test_boolean_operands import uv_sphere


def comb_against_box(op, teeth):
    return getattr(qf.Topology, op)(comb(teeth), qf.Cell.Box(-1, 2, -1, 2 * teeth + 1, 4, 3))


def near_spheres(size):
    return qf.Topology.Union(qf.Cell.Sphere(0, 0, 0, 1, *size),
                                    qf.Cell.Sphere(1e-6, 1e-6, 0, 1, *size))


OPEN = {
    **{f"comb {teeth} {op}": (lambda op=op, teeth=teeth: comb_against_box(op, teeth))
       for op in ("Intersection", "Difference") for teeth in (9, 64, 500)},
    **{f"spheres {size[0]}x{size[1]} 1e-6 apart Union": (lambda size=size: near_spheres(size))
       for size in ((16, 8), (32, 16))},
    **{f"thin-faced spheres 1e-6 apart {op}": (
        lambda op=op: getattr(qf.Topology, op)(uv_sphere((0, 0, 0)), uv_sphere((1e-6, 3e-7, 0))))
       for op in ("Union", "Intersection")},
}


@pytest.mark.xfail(strict=True, raises=AssertionError,
                   reason="the mesh of these closed results has unpaired edges")
@pytest.mark.parametrize("make", OPEN.values(), ids=OPEN.keys())
def test_mesh_of_a_closed_result_reads_back_closed(make):
    r = make()
    assert_mesh_closed(r)
