"""Matrix: static methods that build and combine 4x4 matrices as plain lists."""
import math

import pytest

import quorvelid_fast as qf
from helpers import check_signatures, creates, exact, raises_exactly

Matrix = qf.Matrix
C90 = math.cos(math.radians(90))  # about 6e-17, not 0
I4 = [[1.0, 0.0, 0.0, 0.0], [0.0, 1.0, 0.0, 0.0], [0.0, 0.0, 1.0, 0.0], [0.0, 0.0, 0.0, 1.0]]
ROWS = "Matrix must have 4 rows"
COLUMNS = "Each row must have 4 columns"


SIGNATURES = [
    ("Identity", "()", "Create an identity matrix"),
    ("ByRotation", "(rx=0.0, ry=0.0, rz=0.0)",
     "Create a rotation matrix from Euler angles (degrees)"),
    ("ByScaling", "(sx=1.0, sy=1.0, sz=1.0)", "Create a scaling matrix"),
    ("ByTranslation", "(tx=0.0, ty=0.0, tz=0.0)", "Create a translation matrix"),
    ("Add", "(a, b)", "Add two matrices"),
    ("Subtract", "(a, b)", "Subtract two matrices"),
    ("Multiply", "(a, b)", "Multiply two matrices"),
    ("Transpose", "(m)", "Transpose a matrix"),
]


def test_signatures_and_docstrings():
    check_signatures(Matrix, SIGNATURES)


@pytest.mark.parametrize("call, expected", [
    (lambda: Matrix.Identity(), I4),
    (lambda: Matrix.ByRotation(), I4),
    (lambda: Matrix.ByRotation(rx=90),
     [[1.0, 0.0, 0.0, 0.0], [0.0, C90, -1.0, 0.0], [0.0, 1.0, C90, 0.0], [0.0, 0.0, 0.0, 1.0]]),
    (lambda: Matrix.ByRotation(rz=90),
     [[C90, -1.0, 0.0, 0.0], [1.0, C90, 0.0, 0.0], [0.0, 0.0, 1.0, 0.0], [0.0, 0.0, 0.0, 1.0]]),
    (lambda: Matrix.ByScaling(2, sz=4),
     [[2.0, 0.0, 0.0, 0.0], [0.0, 1.0, 0.0, 0.0], [0.0, 0.0, 4.0, 0.0], [0.0, 0.0, 0.0, 1.0]]),
    (lambda: Matrix.ByTranslation(1, 2, 3),
     [[1.0, 0.0, 0.0, 1.0], [0.0, 1.0, 0.0, 2.0], [0.0, 0.0, 1.0, 3.0], [0.0, 0.0, 0.0, 1.0]]),
    # Scale first, then translate; swapped, the translation is scaled too.
    (lambda: Matrix.Multiply(Matrix.ByTranslation(1, 0, 0), Matrix.ByScaling(2, 2, 2)),
     [[2.0, 0.0, 0.0, 1.0], [0.0, 2.0, 0.0, 0.0], [0.0, 0.0, 2.0, 0.0], [0.0, 0.0, 0.0, 1.0]]),
    (lambda: Matrix.Multiply(Matrix.ByScaling(2, 2, 2), Matrix.ByTranslation(1, 0, 0)),
     [[2.0, 0.0, 0.0, 2.0], [0.0, 2.0, 0.0, 0.0], [0.0, 0.0, 2.0, 0.0], [0.0, 0.0, 0.0, 1.0]]),
    (lambda: Matrix.Transpose(Matrix.ByTranslation(1, 2, 3)),
     [[1.0, 0.0, 0.0, 0.0], [0.0, 1.0, 0.0, 0.0], [0.0, 0.0, 1.0, 0.0], [1.0, 2.0, 3.0, 1.0]]),
    # Tuples of ints are accepted and come back as lists of floats.
    (lambda: Matrix.Add(((1, 2, 3, 4),) * 4, I4),
     [[2.0, 2.0, 3.0, 4.0], [1.0, 3.0, 3.0, 4.0], [1.0, 2.0, 4.0, 4.0], [1.0, 2.0, 3.0, 5.0]]),
    (lambda: Matrix.Subtract(I4, [[1, 0, 0, 1]] * 4),
     [[0.0, 0.0, 0.0, -1.0], [-1.0, 1.0, 0.0, -1.0], [-1.0, 0.0, 1.0, -1.0],
      [-1.0, 0.0, 0.0, 0.0]]),
    # The product sums from +0.0: products of -0.0 come out as +0.0.
    (lambda: Matrix.Multiply([[-0.0] * 4] * 4, I4), [[0.0] * 4] * 4),
])
def test_values(call, expected):
    with creates(()):
        assert exact(call()) == exact(expected)


def test_rotation_about_x_then_y_then_z():
    rx, ry, rz = Matrix.ByRotation(rx=30), Matrix.ByRotation(ry=40), Matrix.ByRotation(rz=50)
    assert exact(Matrix.ByRotation(30, 40, 50)) == exact(
        Matrix.Multiply(Matrix.Multiply(rz, ry), rx))


def test_results_are_new_lists():
    a = [[1.0, 2.0, 3.0, 4.0] for _ in range(4)]
    t = Matrix.Transpose(a)
    assert t is not a and all(row is not other for row in t for other in a)
    assert a == [[1.0, 2.0, 3.0, 4.0]] * 4


@pytest.mark.parametrize("call, exc, text", [
    (lambda: Matrix.Transpose([]), ValueError, ROWS),
    (lambda: Matrix.Transpose([[1, 2, 3, 4]] * 3), ValueError, ROWS),
    (lambda: Matrix.Transpose([[1, 2, 3]] * 4), ValueError, COLUMNS),
    (lambda: Matrix.Transpose([[1, 2, 3, 4]] * 3 + [[1, 2, 3, 4, 5]]), ValueError, COLUMNS),
    # a before b; the row count before the rows.
    (lambda: Matrix.Add([[1]] * 4, [[1]] * 3), ValueError, COLUMNS),
    (lambda: Matrix.Multiply(I4, [[1]] * 3), ValueError, ROWS),
    # Every conversion comes before any shape check.
    (lambda: Matrix.Add([[1]], "x"), TypeError, "argument 'b': Can't extract `str` to `Vec`"),
    (lambda: Matrix.Subtract([[1]], ["abcd"] * 4), TypeError,
     "argument 'b': Can't extract `str` to `Vec`"),
    (lambda: Matrix.Multiply([1, 2, 3, 4], I4), TypeError,
     "argument 'a': 'int' object cannot be converted to 'Sequence'"),
    (lambda: Matrix.Transpose([[1, 2, 3, None]] * 4), TypeError,
     "argument 'm': must be real number, not NoneType"),
    (lambda: Matrix.ByRotation(rx=None), TypeError,
     "argument 'rx': must be real number, not NoneType"),
    (lambda: Matrix.ByTranslation(1, 2, "3"), TypeError,
     "argument 'tz': must be real number, not str"),
    (lambda: Matrix.Add(I4), TypeError, "Matrix.Add() missing 1 required positional argument: 'b'"),
])
def test_errors(call, exc, text):
    with raises_exactly(exc, text):
        call()


def test_a_row_that_shrinks_while_it_is_read():
    row = []

    class Shrinker:
        def __float__(self):
            row.clear()
            return 1.0

    row.extend([Shrinker(), 2.0, 3.0, 4.0])
    with raises_exactly(ValueError, COLUMNS):
        Matrix.Transpose([row, I4[1], I4[2], I4[3]])
