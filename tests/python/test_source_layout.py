"""The include rules of the source tree: the kernel never sees Python, each
subsystem reads the store through its gateway, class files take no table lock,
and no two folders include each other, directly or round a longer loop."""
import collections
import os
import re

import pytest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CORE = os.path.join(ROOT, "src", "core")
PYTHON = os.path.join(ROOT, "src", "python")

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.M)

# The one place of each subsystem that reads or creates entities.
GATEWAYS = {
    "graph": {"from_topology.h", "from_topology.cpp", "topology_io.h", "topology_io.cpp"},
    "boolean": {"operand.h", "operand.cpp", "insert.h", "insert.cpp"},
    "view": {"view.h", "view.cpp"},
    "mesh": {"mesh_generator.h", "mesh_generator.cpp"},
    "utilities": {"grid.h", "grid.cpp"},
}
# What an algorithm file may include of the topology: the handles alone.
HANDLES = "topology/store/handles.h"
# The subsystem's entry header takes the store to hand it to its gateway.
ENTRIES = {"boolean": {"boolean.h"}}
STORE = "topology/store/store.h"


def sources(top):
    for folder, _, files in os.walk(top):
        for name in sorted(files):
            if name.endswith((".h", ".cpp")):
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8") as f:
                    yield os.path.relpath(path, top), f.read()


def includes(text):
    return INCLUDE.findall(text)


def test_kernel_includes_no_python_header():
    bad = [
        (path, inc)
        for path, text in sources(CORE)
        for inc in includes(text)
        if inc.startswith(("Python", "binder/", "support/", "classes/")) or inc == "structmember.h"
    ]
    assert bad == []


@pytest.mark.parametrize("subsystem", sorted(GATEWAYS))
def test_only_the_gateway_reads_the_store(subsystem):
    bad = [
        (path, inc)
        for path, text in sources(os.path.join(CORE, subsystem))
        if os.path.basename(path) not in GATEWAYS[subsystem]
        for inc in includes(text)
        if inc.startswith("topology/") and inc != HANDLES
        and not (inc == STORE and os.path.basename(path) in ENTRIES.get(subsystem, ()))
    ]
    assert bad == []


# The class file of the plotly view only builds the figure: the kernel side
# (view/view) collects the geometry from the store.
VIEW_CLASS = os.path.join("classes", "py_topology_show.cpp")


def test_view_class_file_reads_the_store_through_the_view_only():
    with open(os.path.join(PYTHON, VIEW_CLASS), encoding="utf-8") as f:
        incs = includes(f.read())
    assert "view/view.h" in incs
    assert [inc for inc in incs if inc.startswith("topology/")] == []


def test_class_files_take_no_table_lock():
    lock = re.compile(r"\b(shared_lock|unique_lock|lock_guard|scoped_lock|at_locked)\b|\.mutex\b")
    bad = [
        (path, m.group(0))
        for path, text in sources(os.path.join(PYTHON, "classes"))
        for m in lock.finditer(text)
    ]
    assert bad == []


def folder_cycles(top):
    """The groups of folders that include one another round a loop."""
    edges = collections.defaultdict(set)
    for path, text in sources(top):
        here = os.path.dirname(path)
        for inc in includes(text):
            there = os.path.dirname(inc)
            if there and there != here and os.path.isdir(os.path.join(top, there)):
                edges[here].add(there)
    # Tarjan's strongly connected components, iteratively.
    index, low, on_stack, stack, groups = {}, {}, set(), [], []
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges[start])))]
        index[start] = low[start] = len(index)
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = len(index)
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges[child]))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    top_node = stack.pop()
                    on_stack.discard(top_node)
                    group.append(top_node)
                    if top_node == node:
                        break
                if len(group) > 1:
                    groups.append(sorted(group))
    return groups


@pytest.mark.parametrize("top", [CORE, PYTHON], ids=["core", "python"])
def test_no_include_cycle_between_folders(top):
    assert folder_cycles(top) == []


def test_cycle_finder_sees_a_loop(tmp_path):
    for folder, target in [("a", "b/x.h"), ("b", "c/x.h"), ("c", "a/x.h"), ("d", "a/x.h")]:
        (tmp_path / folder).mkdir()
        (tmp_path / folder / "x.h").write_text(f'#include "{target}"\n')
    assert folder_cycles(str(tmp_path)) == [["a", "b", "c"]]
