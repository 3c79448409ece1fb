"""Graph methods convert their arguments in signature order: with two bad
arguments the TypeError names the first of them."""
import pytest

import quorvelid_fast as qf
from helpers import raises_exactly, vertex


@pytest.fixture
def graph_parts():
    a, b = vertex(0, 0, 0), vertex(1, 0, 0)
    e = qf.Edge.ByStartVertexEndVertex(a, b)
    return qf.Graph.ByVerticesEdges([a, b], [e]), a, e


# (method, arguments from (vertex, edge), keywords, exact text): each call has
# a bad argument early in the signature and another later.
OUT_OF_ORDER = [
    ("RemoveVertex", lambda v, e: (e,), {"tolerance": "x"},
     "argument 'vertex': 'Edge' object cannot be converted to 'Vertex'"),
    ("RemoveEdge", lambda v, e: (v,), {"tolerance": "x"},
     "argument 'edge': 'Vertex' object cannot be converted to 'Edge'"),
    ("BetweennessCentrality", lambda v, e: ("x", 1), {},
     "argument 'tolerance': must be real number, not str"),
]


@pytest.mark.parametrize("name,args,kwargs,text", OUT_OF_ORDER,
                         ids=[case[0] for case in OUT_OF_ORDER])
def test_first_bad_argument_in_signature_order_is_named(graph_parts, name, args, kwargs, text):
    g, v, e = graph_parts
    with raises_exactly(TypeError, text):
        getattr(g, name)(*args(v, e), **kwargs)
