"""Boolean results whose shells are closed but whose mesh does not yet read back as a closed
surface (an edge used once one way and not, or twice, the other). Each row is a strict
xfail: a row that passes moves back to its test's closed-solid check."""
import pytest

import quorvelid_fast as qf
from helpers import assert_mesh_closed
from solids import uv_sphere


OPEN = {
    **{f"thin-faced spheres 1e-6 apart {op}": (
        lambda op=op: getattr(qf.Topology, op)(uv_sphere((0, 0, 0)), uv_sphere((1e-6, 3e-7, 0))))
       for op in ("Union",)},
}


@pytest.mark.xfail(strict=True, raises=AssertionError,
                   reason="the mesh of these closed results has unpaired edges")
@pytest.mark.parametrize("make", OPEN.values(), ids=OPEN.keys())
def test_mesh_of_a_closed_result_reads_back_closed(make):
    r = make()
    assert_mesh_closed(r)

