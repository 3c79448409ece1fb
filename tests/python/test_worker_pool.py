"""The worker pool's size, seen from a fresh interpreter per environment: after a
Mesh.Area the process has the interpreter's own thread plus one per worker."""
import os
import subprocess
import sys

import pytest

import quorvelid_fast as qf

# Runs in the child: a mesh long enough to be cut into many pieces, one area,
# then the number of threads and the area's bits.
CHILD = r"""
import math, os, sys
sys.path.insert(0, sys.argv[1])
import quorvelid_fast as qf
n = 20000
points = [(math.cos(2 * math.pi * i / n), math.sin(2 * math.pi * i / n)) for i in range(n)]
face = qf.Face.ByVertices([qf.Vertex.ByCoordinates(x, y, 0.0) for x, y in points])
mesh = qf.Mesh.ByFace(face)
before = len(os.listdir("/proc/self/task"))
area = mesh.Area()
print(before, len(os.listdir("/proc/self/task")), area.hex())
"""


def run_child(env_settings):
    env = {k: v for k, v in os.environ.items() if not k.startswith("RAYON_")}
    env.update(env_settings)
    module_dir = os.path.dirname(os.path.abspath(qf.__file__))
    out = subprocess.run([sys.executable, "-c", CHILD, module_dir], env=env, check=True,
                         capture_output=True, text=True, timeout=120)
    assert out.stderr == ""
    before, after, area = out.stdout.split()
    return int(after) - int(before), area


@pytest.fixture(scope="module")
def cpus():
    """The pool size with neither variable set."""
    return run_child({})[0]


def test_default_size_is_the_available_cpus(cpus):
    assert 1 <= cpus <= len(os.sched_getaffinity(0))


@pytest.mark.parametrize("settings,expected", [
    ({"RAYON_NUM_THREADS": "1"}, 1),
    ({"RAYON_NUM_THREADS": "3"}, 3),
    ({"RAYON_NUM_THREADS": "12"}, 12),             # more than the CPUs is honoured
    ({"RAYON_NUM_THREADS": "3", "RAYON_RS_NUM_CPUS": "2"}, 3),  # the first variable wins
    ({"RAYON_RS_NUM_CPUS": "2"}, 2),
    ({"RAYON_NUM_THREADS": "x", "RAYON_RS_NUM_CPUS": "2"}, 2),  # not a number: ignored
    ({"RAYON_NUM_THREADS": "-4", "RAYON_RS_NUM_CPUS": "5"}, 5),
])
def test_size_follows_the_environment(settings, expected):
    assert run_child(settings)[0] == expected


@pytest.mark.parametrize("settings", [
    {"RAYON_NUM_THREADS": "0"},                    # 0 means the number of CPUs
    {"RAYON_NUM_THREADS": "0", "RAYON_RS_NUM_CPUS": "2"},
    {"RAYON_RS_NUM_CPUS": "0"},                    # not positive: ignored
    {"RAYON_NUM_THREADS": "", "RAYON_RS_NUM_CPUS": "junk"},
])
def test_size_falls_back_to_the_cpus(settings, cpus):
    assert run_child(settings)[0] == cpus


def test_area_bits_do_not_depend_on_the_pool_size():
    areas = {run_child({"RAYON_NUM_THREADS": str(n)})[1] for n in (1, 2, 7)}
    assert len(areas) == 1


def test_forked_child_computes_the_same_area():
    """A child forked after the pool started (multiprocessing's default on Linux)
    must not wait for threads that did not survive the fork."""
    import os
    import signal
    import struct
    import quorvelid_fast as qf
    face = qf.Face.ByVertices([qf.Vertex.ByCoordinates(x, y, 0) for x, y in
                               [(0, 0), (3, 0), (3, 1), (1, 1), (1, 3), (0, 3)]])
    mesh = qf.Mesh.ByFace(face)
    parent_area = mesh.Area()
    read_fd, write_fd = os.pipe()
    pid = os.fork()
    if pid == 0:
        signal.alarm(20)  # a hang would otherwise block the suite
        try:
            os.write(write_fd, struct.pack("d", mesh.Area()))
        finally:
            os._exit(0)
    os.close(write_fd)
    data = os.read(read_fd, 8)
    os.close(read_fd)
    _, status = os.waitpid(pid, 0)
    assert os.waitstatus_to_exitcode(status) == 0
    assert struct.unpack("d", data)[0] == parent_area
