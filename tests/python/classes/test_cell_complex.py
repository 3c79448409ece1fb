"""CellComplex: the merge of cells into a complex, its queries and measures."""
import pytest

import quorvelid_fast as qf
from helpers import check_signatures, creates, raises_exactly, same_float, vertex

SIGNATURES = [
    ("ByCells", "(cells)", "Create a cell complex from cells"),
    ("Box", "(origin_x=0.0, origin_y=0.0, origin_z=0.0, width=1.0, length=1.0, height=1.0)",
     "Create a box cell complex"),
    ("NumCells", "($self)", "Get the number of cells"),
    ("Volume", "($self, mantissa=...)", "Get the volume"),
    ("Area", "($self, mantissa=...)", "Get the area"),
    ("Cells", "($self)", "Get cells"),
    ("Faces", "($self)", "Get faces"),
]


def test_signatures_and_docstrings():
    check_signatures(qf.CellComplex, SIGNATURES)


def test_two_adjacent_boxes_share_their_common_face():
    a, b = qf.Cell.Box(), qf.Cell.Box(1, 0, 0)
    a_right, b_left = a.Faces()[5], b.Faces()[4]
    with creates((0, 0, 0, 0, 0, 0, 1)):
        cc = qf.CellComplex.ByCells([a, b])
    assert cc.NumCells() == 2 and len(cc.Faces()) == 11
    assert cc.Volume() == 2.0 and cc.Area() == 10.0
    assert repr(cc) == "CellComplex(cells=2, volume=2.0000)"
    assert [c.Volume() for c in cc.Cells()] == [1.0, 1.0]
    # b's shell now holds a's face, which lists both cells; b's own face is left as it was.
    assert len(a_right.Cells()) == 2 and len(b_left.Cells()) == 1
    assert len(b.Faces()) == 6 and len(b.Vertices()) == 8
    assert sorted(v.Coordinates()[0] for v in b.Vertices()).count(1.0) == 4


def test_empty_complex():
    cc = qf.CellComplex.ByCells([])
    assert cc.NumCells() == 0 and cc.Cells() == [] and cc.Faces() == []
    assert same_float(cc.Volume(), -0.0) and same_float(cc.Area(), -0.0)
    assert repr(cc) == "CellComplex(cells=0, volume=-0.0000)"


def test_the_same_cell_twice():
    a = qf.Cell.Box()
    cc = qf.CellComplex.ByCells([a, a])
    assert cc.NumCells() == 2 and len(cc.Cells()) == 2
    assert cc.Volume() == 2.0 and len(cc.Faces()) == 6
    assert all(len(f.Cells()) == 1 for f in a.Faces())


def test_boxes_touching_along_an_edge_keep_every_face():
    cc = qf.CellComplex.ByCells([qf.Cell.Box(), qf.Cell.Box(1, 1, 0)])
    assert len(cc.Faces()) == 12 and cc.Area() == 12.0


def corner_triangle(x):
    """A cell of one triangle whose first corner lies at (x, 0, 0)."""
    return qf.Cell.ByFaces([qf.Face.ByVertices([vertex(x), vertex(0, 1), vertex(0, 0, 1)])])


# Keys are round(x * 1000000.0): 4e-7 -> 0, 6e-7 -> 1, 1e-7 -> 0, 5e-7 -> 1, -5e-7 -> -1.
@pytest.mark.parametrize("xa,xb,merged", [
    (4e-7, 6e-7, False),
    (4e-7, 1e-7, True),
    (5e-7, 1e-6, True),
    (5e-7, 4e-7, False),
    (-5e-7, -1e-6, True),
    (-5e-7, 5e-7, False),
])
def test_vertices_merge_by_rounded_coordinates(xa, xb, merged):
    a, b = corner_triangle(xa), corner_triangle(xb)
    qf.CellComplex.ByCells([a, b])
    assert len(a.Faces()[0].Cells()) == (2 if merged else 1)


def test_box_complex():
    with creates((8, 12, 6, 6, 1, 1, 1)):
        cc = qf.CellComplex.Box()
    assert cc.NumCells() == 1 and cc.Volume() == 1.0 and cc.Area() == 6.0
    big = qf.CellComplex.Box(1, 2, 3, 2, 3, 4)
    assert big.Volume() == 24.0 and big.Area() == 52.0


@pytest.mark.parametrize("kwargs,volume", [({}, 0.333333), ({"mantissa": 2}, 0.33),
                                           ({"mantissa": None}, 1 / 3)])
def test_mantissa(kwargs, volume):
    cc = qf.CellComplex.Box(width=1 / 3)
    assert cc.Volume(**kwargs) == volume


@pytest.mark.parametrize("call,exc,text", [
    (lambda: qf.CellComplex.ByCells("ab"), TypeError,
     "argument 'cells': Can't extract `str` to `Vec`"),
    (lambda: qf.CellComplex.ByCells([qf.Cell.Box(), vertex()]), TypeError,
     "argument 'cells': 'Vertex' object cannot be converted to 'Cell'"),
    (lambda: qf.CellComplex.Box(width="x"), TypeError,
     "argument 'width': must be real number, not str"),
])
def test_argument_errors(call, exc, text):
    with raises_exactly(exc, text):
        call()
