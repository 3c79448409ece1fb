"""Topology.Show: the figure built through plotly, checked call by call with a stand-in
plotly module, and once with the real one through a renderer that writes HTML."""
import sys
import types

import pytest

import quorvelid_fast as qf
from helpers import STALE
from helpers import check_signatures, raises_exactly, square_wire, unit_square, vertex

T = qf.Topology

SIGNATURE = ("Show", "(topology, renderer=\"browser\", face_color=\"lightblue\", edge_color=\"black\", "
             "vertex_color=\"red\", face_opacity=0.5, show_edges=True, show_vertices=True, "
             "width=800, height=600)",
             "Show a topology using Plotly visualization\n"
             "Requires plotly to be installed: pip install plotly")


def test_signature_and_docstring():
    check_signatures(T, [SIGNATURE])


class StandIn:
    """plotly.graph_objects as far as Show uses it. Every call is logged as (name, dict of its
    keywords: plotly reads keywords by name, so their order is not part of the figure); traces
    are the logged call itself, in the order they are added (the order they are drawn)."""

    def __init__(self, on_show=None):
        self.calls = []
        self.on_show = on_show
        self.module = types.ModuleType("plotly.graph_objects")
        self.module.Figure = self.figure
        self.module.Mesh3d = lambda **kw: self.log("Mesh3d", kw)
        self.module.Scatter3d = lambda **kw: self.log("Scatter3d", kw)

    def log(self, name, kw):
        call = (name, dict(kw))
        self.calls.append(call)
        return call

    def figure(self, *args, **kw):
        assert not args and not kw
        stand_in = self

        class Figure:
            def add_trace(self, trace):
                stand_in.calls.append(("add_trace", trace))

            def update_layout(self, **kw):
                stand_in.log("update_layout", kw)

            def show(self, **kw):
                stand_in.log("show", kw)
                if stand_in.on_show:
                    stand_in.on_show()

        self.calls.append(("Figure", {}))
        return Figure()

    def traces(self):
        return [c[1] for c in self.calls if c[0] == "add_trace"]


@pytest.fixture
def plotly_stand_in(monkeypatch):
    stand_in = StandIn()
    package = types.ModuleType("plotly")
    package.graph_objects = stand_in.module
    monkeypatch.setitem(sys.modules, "plotly", package)
    monkeypatch.setitem(sys.modules, "plotly.graph_objects", stand_in.module)
    return stand_in


LAYOUT = ("update_layout", {"width": 800, "height": 600, "scene": {"aspectmode": "data"}})


def markers(points, color="red"):
    xs, ys, zs = ([p[i] for p in points] for i in range(3))
    return ("Scatter3d", {"x": xs, "y": ys, "z": zs, "mode": "markers", "showlegend": False,
                          "marker": {"color": color, "size": 4}})


def line(a, b, color="black"):
    return ("Scatter3d", {"x": [a[0], b[0]], "y": [a[1], b[1]], "z": [a[2], b[2]],
                          "mode": "lines", "showlegend": False,
                          "line": {"color": color, "width": 2}})


def test_vertex_exact_call_sequence(plotly_stand_in):
    fig = T.Show(vertex(1, 2, 3))
    m = markers([(1.0, 2.0, 3.0)])
    assert plotly_stand_in.calls == [("Figure", {}), m, ("add_trace", m), LAYOUT,
                                     ("show", {"renderer": "browser"})]
    assert type(fig).__name__ == "Figure"


def test_edge_with_every_argument_given(plotly_stand_in):
    edge = qf.Edge.ByStartVertexEndVertex(vertex(1, 0, 0), vertex(0, 0, 0))
    T.Show(edge, "json", "green", "blue", "orange", 0.25, True, True, 640, 480)
    segment = line((1.0, 0.0, 0.0), (0.0, 0.0, 0.0), "blue")
    m = markers([(1.0, 0.0, 0.0), (0.0, 0.0, 0.0)], "orange")
    assert plotly_stand_in.calls == [
        ("Figure", {}), segment, ("add_trace", segment), m, ("add_trace", m),
        ("update_layout", {"width": 640, "height": 480, "scene": {"aspectmode": "data"}}),
        ("show", {"renderer": "json"})]


def test_closed_square_wire_draws_each_edge_and_four_markers(plotly_stand_in):
    T.Show(square_wire())
    traces = plotly_stand_in.traces()
    assert [t[1]["mode"] for t in traces] == ["lines"] * 4 + ["markers"]
    assert traces[1] == line((1.0, 0.0, 0.0), (1.0, 1.0, 0.0))
    assert len(traces[-1][1]["x"]) == 4


def test_unit_box_cell(plotly_stand_in):
    T.Show(qf.Cell.Box(), face_color="grey", face_opacity=1)
    traces = plotly_stand_in.traces()
    assert len(traces) == 1 + 24 + 1
    name, kw = traces[0]
    assert name == "Mesh3d"
    assert set(kw) == {"x", "y", "z", "i", "j", "k", "color", "opacity", "flatshading"}
    n = len(kw["i"])
    assert n == 12 and all(len(kw[c]) == 3 * n for c in "xyz")
    assert kw["i"] == list(range(0, 3 * n, 3)) and kw["k"] == list(range(2, 3 * n, 3))
    assert all(type(i) is int for i in kw["j"])
    assert (kw["color"], kw["opacity"], kw["flatshading"]) == ("grey", 1.0, True)
    assert len(traces[-1][1]["x"]) == 8


@pytest.mark.parametrize("entity, show_edges, show_vertices, kinds", [
    (qf.Cell.Box, False, False, ["Mesh3d"]),
    (unit_square, False, True, ["Mesh3d", "Scatter3d"]),
    (vertex, True, False, []),
])
def test_hidden_edges_and_vertices(plotly_stand_in, entity, show_edges, show_vertices, kinds):
    T.Show(entity(), show_edges=show_edges, show_vertices=show_vertices)
    assert [t[0] for t in plotly_stand_in.traces()] == kinds


@pytest.mark.parametrize("offset, count", [((5e-10, 5e-10, 5e-10), 1), ((2e-9, 0, 0), 2),
                                           ((0, -9.9e-10, 0), 1), ((0, 0, -1.5e-9), 2)])
def test_near_markers_merge(plotly_stand_in, offset, count):
    T.Show(qf.Edge.ByStartVertexEndVertex(vertex(1, 1, 1), vertex(*(1 + d for d in offset))))
    assert len(plotly_stand_in.traces()[-1][1]["x"]) == count


@pytest.mark.parametrize("make", [lambda: qf.CellComplex.Box(), lambda: 5, lambda: qf.Dictionary()])
def test_unsupported_kinds_do_not_import_plotly(monkeypatch, make):
    monkeypatch.setitem(sys.modules, "plotly.graph_objects", None)  # importing it would fail
    with raises_exactly(ValueError, "Unsupported topology type for Show"):
        T.Show(make())


@pytest.mark.parametrize("make, text", [
    (vertex, STALE),
    (unit_square, STALE),
    (qf.Cell.Box, STALE),
    # The kind is judged first: a kind the view does not draw is refused as such.
    (qf.CellComplex.Box, "Unsupported topology type for Show"),
])
def test_stale_entities_are_refused_before_plotly(monkeypatch, make, text):
    monkeypatch.setitem(sys.modules, "plotly.graph_objects", None)
    stale = make()
    qf.clear_store()
    with raises_exactly(ValueError, text):
        T.Show(stale)


def test_argument_errors_come_first(monkeypatch):
    monkeypatch.setitem(sys.modules, "plotly.graph_objects", None)
    with raises_exactly(TypeError, "argument 'renderer': 'int' object cannot be converted to 'PyString'"):
        T.Show(qf.CellComplex.Box(), renderer=5)
    with raises_exactly(TypeError, "argument 'show_edges': 'int' object cannot be converted to 'PyBool'"):
        T.Show(vertex(), show_edges=1)
    with raises_exactly(OverflowError, "out of range integral type conversion attempted"):
        T.Show(vertex(), width=2 ** 31)


def test_plotly_errors_propagate_and_create_nothing(plotly_stand_in):
    def fail():
        raise KeyError("renderer gone")
    plotly_stand_in.on_show = fail
    face = unit_square()
    before = qf.store_stats()
    with pytest.raises(KeyError) as info:
        T.Show(face)
    assert info.value.args == ("renderer gone",)
    assert qf.store_stats() == before


def test_store_is_released_while_plotly_runs(plotly_stand_in):
    """A renderer may run any Python code, clear_store() included."""
    plotly_stand_in.on_show = qf.clear_store
    T.Show(qf.Cell.Box())
    assert qf.store_stats() == (0,) * 8


def test_missing_plotly_propagates(monkeypatch):
    monkeypatch.setitem(sys.modules, "plotly.graph_objects", None)
    with pytest.raises(ImportError):
        T.Show(vertex())


# ---- the real plotly ----

@pytest.fixture
def html_renderer(tmp_path):
    """The renderer "qv_html", writing to a file of this test (renderers cannot be
    unregistered, so it stays registered and is pointed at each test's file)."""
    pio = pytest.importorskip("plotly.io")
    from plotly.io._base_renderers import ExternalRenderer

    class WriteHtml(ExternalRenderer):
        """Writes the figure to a file instead of opening a browser."""
        path = None

        def render(self, fig_dict):
            pio.write_html(fig_dict, file=str(self.path), include_plotlyjs=False, validate=False)

    if "qv_html" not in pio.renderers:
        pio.renderers["qv_html"] = WriteHtml()
    pio.renderers["qv_html"].path = tmp_path / "view.html"
    return pio.renderers["qv_html"].path


def test_real_figure_written_to_html(html_renderer):
    go = pytest.importorskip("plotly.graph_objects")
    fig = T.Show(qf.Cell.Box(), renderer="qv_html", width=640)
    assert isinstance(fig, go.Figure)
    assert [t.type for t in fig.data] == ["mesh3d"] + ["scatter3d"] * 25
    assert fig.layout.width == 640 and fig.layout.scene.aspectmode == "data"
    text = html_renderer.read_text()
    assert '"mesh3d"' in text and '"aspectmode":"data"' in text.replace(" ", "")


def test_real_figure_of_a_face(html_renderer):
    fig = T.Show(unit_square(), renderer="qv_html", show_edges=False)
    assert [t.type for t in fig.data] == ["mesh3d", "scatter3d"]
    assert list(fig.data[1].x) == [0.0, 1.0, 1.0, 0.0]
    assert html_renderer.exists()
