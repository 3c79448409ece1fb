"""Vector: static methods over plain lists: arithmetic, measures, tests, directions,
azimuth and compass, the alignment matrix."""
import math

import numpy as np
import pytest

import quorvelid_fast as qf
from helpers import check_signatures, creates, exact, raises_exactly, vertex

Vector = qf.Vector
C90 = math.cos(math.radians(90))  # about 6e-17, not 0
H = 1 / math.sqrt(2)


SIGNATURES = [
    ("ByCoordinates", "(x=0.0, y=0.0, z=0.0)", "Create a vector from coordinates"),
    ("ByVertices", "(start, end)", "Create a vector from two vertices (end - start)"),
    ("Add", "(vectorA, vectorB)", "Component-wise sum of two vectors."),
    ("Subtract", "(vectorA, vectorB)", "Component-wise difference (vectorA - vectorB)."),
    ("Multiply", "(vec, scalar)", "Multiply a vector by a scalar"),
    ("Sum", "(vectors)", "Component-wise sum of a list of vectors."),
    ("Average", "(vectors)", "Component-wise average of a list of vectors."),
    ("Dot", "(vec_a, vec_b)", "Dot product of two vectors"),
    ("Cross", "(vec_a, vec_b)", "Cross product of two vectors"),
    ("Length", "(vector, mantissa=6)",
     "The magnitude (length) of a vector, rounded to `mantissa` decimals."),
    ("Magnitude", "(vec)", "Get the magnitude of a vector"),
    ("Quadrance", "(vector, mantissa=6)",
     "The quadrance (squared length) of a vector, rounded to `mantissa` decimals."),
    ("Normalize", "(vec)", "Normalize a vector"),
    ("SetMagnitude", "(vec, magnitude)", "Set the magnitude of a vector"),
    ("Reverse", "(vec)", "Reverse a vector"),
    ("Bisect", "(vectorA, vectorB)", "The normalized bisector of two vectors."),
    ("Angle", "(vec_a, vec_b)", "Calculate angle between two vectors in degrees"),
    ("Spread", "(vectorA, vectorB, mantissa=6, bracket=False)",
     "The spread (sin^2 of the angle) between two vectors, rounded to `mantissa`."),
    ("IsParallel", "(vectorA, vectorB, tolerance=0.0001)",
     "True if the two vectors point in the same direction (within tolerance)."),
    ("IsAntiParallel", "(vectorA, vectorB, tolerance=0.0001)",
     "True if the two vectors point in opposite directions (within tolerance)."),
    ("IsCollinear", "(vec_a, vec_b, tolerance=0.0001)", "Check if two vectors are collinear"),
    ("IsSame", "(vectorA, vectorB, tolerance=0.0001)",
     "True if the two vectors are component-wise equal within tolerance."),
    ("Coordinates", '(vec, output_type="xyz")', "Get coordinates in various formats"),
    ("XAxis", "()", "The unit X axis [1, 0, 0]."),
    ("East", "()", "Get the East vector"),
    ("YAxis", "()", "The unit Y axis [0, 1, 0]."),
    ("North", "()", "Get the North vector"),
    ("ZAxis", "()", "The unit Z axis [0, 0, 1]."),
    ("Up", "()", "Get the Up vector"),
    ("West", "()", "Get the West vector"),
    ("South", "()", "Get the South vector"),
    ("Down", "()", "Get the Down vector"),
    ("NorthEast", "()", "The northeast direction [1, 1, 0]."),
    ("NorthWest", "()", "The northwest direction [-1, 1, 0]."),
    ("SouthEast", "()", "The southeast direction [1, -1, 0]."),
    ("SouthWest", "()", "The southwest direction [-1, -1, 0]."),
    ("AzimuthAltitude", "(vec, mantissa=6)", "Get azimuth and altitude of a vector"),
    ("CompassAngle", "(vec, mantissa=6)", "Get the compass angle (from North, clockwise)"),
    ("ByAzimuthAltitude", "(azimuth, altitude)", "Create a vector from azimuth and altitude"),
    ("CompassDirections", "()", "The list of all compass direction names."),
    ("CompassDirection", "(vector, tolerance=0.0001)",
     'The compass direction name of a vector (e.g. "Northeast", "Up_East").'),
    ("TransformationMatrix", "(vectorA, vectorB)",
     "The 4x4 transformation matrix that aligns vectorA with vectorB\n"
     "(Rodrigues' rotation; opposite vectors give a half turn)."),
]


def test_signatures_and_docstrings():
    check_signatures(Vector, SIGNATURES)


# ---------------------------------------------------------------- values

@pytest.mark.parametrize("method, args, kwargs, expected", [
    ("ByCoordinates", (), {}, [0.0, 0.0, 0.0]),
    ("ByCoordinates", (1, 2), {"z": 3.5}, [1.0, 2.0, 3.5]),
    ("Add", ([1, 2], [10, 20, 30]), {}, [11.0, 22.0, 30.0]),
    ("Add", ([], []), {}, []),
    ("Subtract", ([], [1]), {}, [-1.0]),
    ("Subtract", ((5, 5, 5), [1, 2, 3]), {}, [4.0, 3.0, 2.0]),
    ("Multiply", ([1, 2, 3, 4], 2), {}, [2.0, 4.0, 6.0]),
    ("Sum", ([],), {}, []),
    ("Sum", ([[1, 2], [3], [0, 0, 5]],), {}, [4.0, 2.0, 5.0]),
    ("Average", ([],), {}, []),
    ("Average", ([[2], [4, 6]],), {}, [3.0, 3.0]),
    ("Dot", ([1, 2, 3], [4, 5, 6, 100]), {}, 32.0),
    ("Cross", ([1, 0, 0], [0, 1, 0]), {}, [0.0, 0.0, 1.0]),
    ("Length", ([1, 2, 2, 4],), {}, 5.0),
    ("Length", ([],), {}, -0.0),
    ("Length", ([1, 1],), {"mantissa": 2}, 1.41),
    ("Magnitude", ([1, 2, 2, 4],), {}, 3.0),
    ("Quadrance", ([],), {}, -0.0),
    ("Quadrance", ([0.1, 0.2],), {"mantissa": 3}, 0.05),
    ("Normalize", ([0, 0, 0],), {}, [0.0, 0.0, 0.0]),
    ("Normalize", ([],), {}, [0.0, 0.0, 0.0]),
    ("Normalize", ([0, 2],), {}, [0.0, 1.0, 0.0]),
    ("SetMagnitude", ([0, 0], 5), {}, [0.0, 0.0, 0.0]),
    ("SetMagnitude", ([3, 0, 0], 2), {}, [2.0, 0.0, 0.0]),
    ("Reverse", ([1],), {}, [-1.0, -0.0, -0.0]),
    ("Bisect", ([1, 0, 0], [-1, 0, 0]), {}, [0.0, 0.0, 0.0]),
    ("Bisect", ([1, 0, 0], [0, 2, 0]), {}, [H, H, 0.0]),
    ("Angle", ([0, 0, 0], [1, 0, 0]), {}, 0.0),
    ("Angle", ([1, 0, 0], [-1, 0, 0]), {}, 180.0),
    ("Spread", ([1, 0, 0], [0, 1, 0]), {}, 1.0),
    ("Spread", ([1, 1, 0, 5], [1, 1, 0]), {}, round(1 - 4 / 54, 6)),
    ("Spread", ([1, 0, 0], []), {}, 0.0),
    ("Spread", ([1, 0, 0], [1, 1, 0]), {"mantissa": 1, "bracket": True}, 0.5),
    ("IsParallel", ([0, 0, 0], [1, 0, 0]), {}, False),
    ("IsParallel", ([1, 0, 0], [3, 0, 0]), {}, True),
    ("IsAntiParallel", ([0, 0, 0], [1, 0, 0]), {}, False),
    ("IsAntiParallel", ([1, 0, 0], [-3, 0, 0]), {}, True),
    ("IsCollinear", ([0, 0, 0], [1, 2, 3]), {}, True),
    ("IsCollinear", ([1, 0, 0], [2, 0.001, 0]), {}, False),
    ("IsSame", ([1, 2], [1, 2, 5e-5]), {}, True),
    ("IsSame", ([1, 2], [1, 2, 0.1]), {}, False),
    ("IsSame", ([], []), {}, True),
    ("IsSame", ([0.5], [0.75]), {"tolerance": 0.25}, True),
    ("Coordinates", ([1, 2, 3], "XZ"), {}, [1.0, 3.0]),
    ("Coordinates", ([1, 2, 3], "zy"), {}, [1.0, 2.0, 3.0]),
    ("Coordinates", ([1], "yz"), {}, [0.0, 0.0]),
    ("Coordinates", ([1, 2, 3],), {}, [1.0, 2.0, 3.0]),
])
def test_arithmetic_and_measures(method, args, kwargs, expected):
    assert exact(getattr(Vector, method)(*args, **kwargs)) == exact(expected)


def test_angle_of_nearly_equal_vectors_is_not_nan():
    a = Vector.Angle([0.1, 0.2, 0.3], [0.1, 0.2, 0.3])
    assert not math.isnan(a) and a < 1e-6


def test_by_vertices_reads_two_vertices_and_creates_nothing():
    a, b = vertex(1, 2, 3), vertex(2, 2, 2)
    with creates(()):
        assert exact(Vector.ByVertices(a, b)) == exact([1.0, 0.0, -1.0])
        assert exact(Vector.ByVertices(a, a)) == exact([0.0, 0.0, 0.0])


@pytest.mark.parametrize("method, expected", [
    ("XAxis", [1.0, 0.0, 0.0]), ("East", [1.0, 0.0, 0.0]),
    ("YAxis", [0.0, 1.0, 0.0]), ("North", [0.0, 1.0, 0.0]),
    ("ZAxis", [0.0, 0.0, 1.0]), ("Up", [0.0, 0.0, 1.0]),
    ("West", [-1.0, 0.0, 0.0]), ("South", [0.0, -1.0, 0.0]), ("Down", [0.0, 0.0, -1.0]),
    ("NorthEast", [1.0, 1.0, 0.0]), ("NorthWest", [-1.0, 1.0, 0.0]),
    ("SouthEast", [1.0, -1.0, 0.0]), ("SouthWest", [-1.0, -1.0, 0.0]),
])
def test_direction_constants_are_new_lists(method, expected):
    first, second = getattr(Vector, method)(), getattr(Vector, method)()
    assert exact(first) == exact(expected)
    assert first is not second


@pytest.mark.parametrize("method, args, kwargs, expected", [
    ("AzimuthAltitude", ([0, 0, 0],), {}, {"azimuth": 0.0, "altitude": 0.0}),
    ("AzimuthAltitude", ([0, 0, 5],), {}, {"azimuth": 0.0, "altitude": 90.0}),
    ("AzimuthAltitude", ([1, 0, 0],), {}, {"azimuth": 90.0, "altitude": 0.0}),
    ("AzimuthAltitude", ([0, -1, 0],), {}, {"azimuth": 180.0, "altitude": 0.0}),
    ("AzimuthAltitude", ([-1, 0, 0],), {}, {"azimuth": 270.0, "altitude": 0.0}),
    ("AzimuthAltitude", ([0, 1, 1],), {"mantissa": 2}, {"azimuth": 0.0, "altitude": 45.0}),
    ("CompassAngle", ([-1, 1, 0],), {}, 315.0),
    ("CompassAngle", ([1e-11, 0, 0],), {}, 0.0),
    ("ByAzimuthAltitude", (90, 0), {}, [1.0, C90, 0.0]),
    ("ByAzimuthAltitude", (0, 90), {}, [0.0, C90, 1.0]),
    ("CompassDirection", ([0, 0, 0],), {}, "Origin"),
    ("CompassDirection", ([5e-5, 0, 0],), {}, "Origin"),
    ("CompassDirection", ([1, 0],), {}, None),
    ("CompassDirection", ([1, 0, 0, 0],), {}, None),
    ("CompassDirection", ([0, 1, 0],), {}, "North"),
    ("CompassDirection", ([1, 1, 0],), {}, "Northeast"),
    ("CompassDirection", ([1, 0, 1],), {}, "Up_East"),
    ("CompassDirection", ([0, 0, -5],), {}, "Down"),
    ("CompassDirection", ([-1, -1, -1],), {}, "Down_Southwest"),
    ("CompassDirection", ([1, 5e-5, 0],), {}, "East"),
    ("CompassDirection", ([0, 1e-5, 1],), {}, "Up"),
    ("CompassDirection", ([1, 1, 1],), {"tolerance": 0.9}, ""),
])
def test_azimuth_and_compass(method, args, kwargs, expected):
    assert exact(getattr(Vector, method)(*args, **kwargs)) == exact(expected)


def test_azimuth_altitude_keys_in_order():
    assert list(Vector.AzimuthAltitude([1, 1, 1])) == ["azimuth", "altitude"]


def test_compass_directions():
    names = Vector.CompassDirections()
    planar = ["North", "Northeast", "East", "Southeast", "South", "Southwest", "West",
              "Northwest"]
    assert names == (["Origin", "Up", "Down"] + planar + ["Up_" + p for p in planar]
                     + ["Down_" + p for p in planar])
    assert names is not Vector.CompassDirections()


# ---------------------------------------------------------------- TransformationMatrix

IDENTITY = [[1.0, 0.0, 0.0, 0.0], [0.0, 1.0, 0.0, 0.0], [0.0, 0.0, 1.0, 0.0],
            [0.0, 0.0, 0.0, 1.0]]


@pytest.mark.parametrize("a, b, expected", [
    ([1, 0, 0], [0, 1, 0], [[0.0, -1.0, 0.0, 0.0], [1.0, 0.0, 0.0, 0.0], [0.0, 0.0, 1.0, 0.0],
                            [0.0, 0.0, 0.0, 1.0]]),
    ([0, 0, 0], [1, 2, 3], IDENTITY),
    ([1, 0, 0], [3, 0, 0], IDENTITY),
    # Opposite: a half turn about an axis perpendicular to vectorA.
    ([0, 0, 1], [0, 0, -1], [[-1.0, 0.0, 0.0, 0.0], [0.0, 1.0, 0.0, 0.0], [0.0, 0.0, -1.0, 0.0],
                             [0.0, 0.0, 0.0, 1.0]]),
])
def test_transformation_matrix_values(a, b, expected):
    assert exact(Vector.TransformationMatrix(a, b)) == exact(expected)


def unit(v):
    n = math.sqrt(sum(c * c for c in v))
    return [c / n for c in v]


@pytest.mark.parametrize("a, b", [
    ([1, 0, 0], [-1, 0, 0]), ([0, 2, 0], [0, -5, 0]), ([0, 0, 1], [0, 0, -1]),
    ([1, 1, 0], [-2, -2, 0]), ([1, 2, 3], [-1, -2, -3]), ([-0.3, 0.1, -7], [0.3, -0.1, 7]),
    ([1, 2, 3], [-3, 1, 2]),
])
def test_transformation_matrix_maps_a_onto_b(a, b):
    # A proper rotation for every pair: a mirror in z maps opposite pairs only along z.
    m = np.array(Vector.TransformationMatrix(a, b))
    rotation = m[:3, :3]
    assert np.allclose(rotation @ rotation.T, np.eye(3), atol=1e-12)
    assert np.linalg.det(rotation) == pytest.approx(1.0, abs=1e-12)
    assert np.allclose(rotation @ np.array(unit(a)), unit(b), atol=1e-12)
    assert m[3].tolist() == [0.0, 0.0, 0.0, 1.0] and m[:3, 3].tolist() == [0.0, 0.0, 0.0]


# ---------------------------------------------------------------- arguments

def test_inputs_accept_tuples_numpy_and_number_like_items():
    assert exact(Vector.Add((1, True), np.array([0.5, 0.5]))) == exact([1.5, 1.5])
    assert Vector.Spread([1, 0, 0], [0, 1, 0], bracket=np.bool_(True)) == 1.0


@pytest.mark.parametrize("call, exc, text", [
    (lambda: Vector.Add("ab", [1]), TypeError, "argument 'vectorA': Can't extract `str` to `Vec`"),
    (lambda: Vector.Add([1], None), TypeError,
     "argument 'vectorB': 'NoneType' object cannot be converted to 'Sequence'"),
    (lambda: Vector.Dot([1, "x"], [1]), TypeError, "argument 'vec_a': must be real number, not str"),
    (lambda: Vector.Sum([[1], "ab"]), TypeError, "argument 'vectors': Can't extract `str` to `Vec`"),
    (lambda: Vector.Sum([[1], 2]), TypeError,
     "argument 'vectors': 'int' object cannot be converted to 'Sequence'"),
    (lambda: Vector.Multiply([1], None), TypeError,
     "argument 'scalar': must be real number, not NoneType"),
    (lambda: Vector.Length([1], mantissa=None), TypeError,
     "argument 'mantissa': 'NoneType' object cannot be interpreted as an integer"),
    (lambda: Vector.Length([1], mantissa=-1), OverflowError,
     "out of range integral type conversion attempted"),
    (lambda: Vector.Quadrance([1], 2 ** 32), OverflowError,
     "out of range integral type conversion attempted"),
    (lambda: Vector.IsSame([1], [1], tolerance=None), TypeError,
     "argument 'tolerance': must be real number, not NoneType"),
    (lambda: Vector.Spread([1], [1], bracket=1), TypeError,
     "argument 'bracket': 'int' object cannot be converted to 'PyBool'"),
    (lambda: Vector.Coordinates([1], None), TypeError,
     "argument 'output_type': 'NoneType' object cannot be converted to 'PyString'"),
    (lambda: Vector.ByAzimuthAltitude(90), TypeError,
     "Vector.ByAzimuthAltitude() missing 1 required positional argument: 'altitude'"),
    (lambda: Vector.ByAzimuthAltitude(None, 0), TypeError,
     "argument 'azimuth': must be real number, not NoneType"),
    (lambda: Vector.ByVertices(vertex(), 5), TypeError,
     "argument 'end': 'int' object cannot be converted to 'Vertex'"),
    (lambda: Vector.XAxis(1), TypeError, "Vector.XAxis() takes no arguments (1 given)"),
    (lambda: Vector.Add([1], [2], vectorC=[3]), TypeError,
     "Vector.Add() got an unexpected keyword argument 'vectorC'"),
])
def test_argument_errors(call, exc, text):
    with raises_exactly(exc, text):
        call()


def test_argument_conversion_comes_before_any_work():
    # The vector converts first, then the mantissa: its error wins over the mantissa's.
    with raises_exactly(TypeError, "argument 'vector': Can't extract `str` to `Vec`"):
        Vector.Length("x", mantissa=None)
