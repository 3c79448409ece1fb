"""The README's examples stay true: every ```python block runs as written, each
in a fresh interpreter against the module this suite tests, in a scratch working
directory, and a print call with a trailing comment prints exactly that comment.
The pages they and the demo write open offline: plotly.js inside the file."""
import io
import json
import os
import re
import subprocess
import sys
import tokenize

import pytest

import quorvelid_fast as qf

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")
README = os.path.join(ROOT, "README.md")
DEMO = os.path.join(ROOT, "examples", "demo.py")
MODULE_DIR = os.path.dirname(os.path.abspath(qf.__file__))

# The sections a newcomer starts from: each shows its subject in a block.
SECTIONS = [
    "Entities and the store", "Dictionaries and JSON", "Faces, meshes and OBJ/STL",
    "Solids, complexes and Booleans", "Clusters and point clustering", "Transforms",
    "Graphs and their analytics", "The plotly view", "What a newcomer trips over",
]

# Runs one block with print recording what it wrote to stdout, by line of the
# block, so the comments can be compared with what each line printed.
DRIVER = r"""
import builtins, io, json, sys
module_dir, block_path, record_path = sys.argv[1:4]
sys.path.insert(0, module_dir)
printed = []
real_print = builtins.print


def recording_print(*args, **kwargs):
    if kwargs.get("file") is None:
        text = io.StringIO()
        real_print(*args, **dict(kwargs, file=text))
        printed.append((sys._getframe(1).f_lineno, text.getvalue()))
    real_print(*args, **kwargs)


builtins.print = recording_print
with open(block_path, encoding="utf-8") as f:
    source = f.read()
try:
    exec(compile(source, "README.md example", "exec"), {"__name__": "__main__"})
finally:
    with open(record_path, "w", encoding="utf-8") as f:
        json.dump(printed, f)
"""


def blocks():
    """(heading, source) of every python block, in order."""
    with open(README, encoding="utf-8") as f:
        text = f.read()
    found = []
    for m in re.finditer(r"^```python\n(.*?)^```$", text, re.M | re.S):
        headings = re.findall(r"^## (.+)$", text[:m.start()], re.M)
        found.append((headings[-1] if headings else "", m.group(1)))
    return found


def expected_prints(source):
    """{line: text} for each line that starts with print( and ends in a comment."""
    expected = {}
    for tok in tokenize.generate_tokens(io.StringIO(source).readline):
        if tok.type == tokenize.COMMENT and tok.line.lstrip().startswith("print("):
            expected[tok.start[0]] = tok.string[1:].strip()
    return expected


def assert_opens_offline(page):
    """The page carries plotly.js itself and loads no script from the network."""
    text = page.read_text(encoding="utf-8")
    assert "* plotly.js v" in text
    assert re.findall(r"<script[^>]*\bsrc=[^>]*>", text) == []


def run_python(args, cwd):
    run = subprocess.run([sys.executable, "-I", *args], cwd=cwd, capture_output=True, text=True,
                         timeout=120)
    assert run.returncode == 0, run.stderr
    return run


BLOCKS = blocks()


def test_every_section_has_an_example():
    assert [h for h in SECTIONS if h not in {heading for heading, _ in BLOCKS}] == []


@pytest.mark.parametrize("heading, source", BLOCKS,
                         ids=[f"{k}-{h}" for k, (h, _) in enumerate(BLOCKS)])
def test_example_runs_and_prints_what_it_says(heading, source, tmp_path):
    block = tmp_path / "example.py"
    block.write_text(source, encoding="utf-8")
    record = tmp_path / "printed.json"
    run_python(["-c", DRIVER, MODULE_DIR, str(block), str(record)], tmp_path)
    printed = {}
    for line, text in json.loads(record.read_text(encoding="utf-8")):
        printed.setdefault(line, []).append(text.rstrip("\n"))
    expected = expected_prints(source)
    assert expected, "the example shows none of its output"
    wrong = {line: (want, printed.get(line)) for line, want in expected.items()
             if printed.get(line) is None or set(printed[line]) != {want}}
    assert wrong == {}
    for page in tmp_path.glob("*.html"):
        assert_opens_offline(page)


def test_demo_runs_and_its_page_opens_offline(tmp_path):
    # -I drops PYTHONPATH: the module's folder goes first on the path by hand.
    start = f"import sys, runpy; sys.path.insert(0, {MODULE_DIR!r}); runpy.run_path({DEMO!r})"
    run = run_python(["-c", start], tmp_path)
    assert "wrote demo.html: 50 traces" in run.stdout
    assert sorted(p.name for p in tmp_path.iterdir()) == ["demo.html", "demo.obj", "demo.stl"]
    assert_opens_offline(tmp_path / "demo.html")
