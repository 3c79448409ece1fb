import os
import sys

_HERE = os.path.dirname(os.path.abspath(__file__))
_MODULE_DIR = os.environ.get(
    "QV_MODULE_DIR", os.path.join(_HERE, "..", "..", "build", "python"))
sys.path.insert(0, os.path.abspath(_MODULE_DIR))
sys.path.insert(0, _HERE)
