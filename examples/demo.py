"""A first tour of quorvelid_fast: build entities, measure them, look at the store."""
import quorvelid_fast as qf

V = qf.Vertex.ByCoordinates

# Vertices: every call creates a new entity in the process-wide store.
a = V(0, 0, 0)
b = V(3, 4, 0)
c = qf.Vertex.Origin()
print("vertices:", a, b, c)
print("b.Coordinates():", b.Coordinates(), " zyx:", b.Coordinates("zyx"))
print("distance a-b:", a.Distance(b))
print("rounded:", V(2.5, 0.25, 1 / 3).Coordinates(mantissa=1))
print("store_stats:", qf.store_stats())

# Edges: build, measure, derive.
e = qf.Edge.ByStartVertexEndVertex(a, b)
print("\nedge:", e, "length", e.Length(), "direction", e.Direction(), "normal", e.Normal())
up = qf.Edge.ByOriginDirectionLength(a, [], 2)  # z defaults to 1: straight up
print("up ends at", up.EndVertex())
first, second = e.SplitAt(0.5)
print("split:", first, second, "neighbours of e:", len(e.AdjacentEdges()))
cutter = qf.Edge.ByCoordinates(1, -1, 0, 1, 5, 0)
print("crossing:", qf.Edge.Intersect2D(e, cutter), "trimmed:", e.TrimByEdge(cutter))

# Wires: a unit square and a second square beside it that walks the shared edge backwards.
p, q, r, s = V(0, 0, 0), V(1, 0, 0), V(1, 1, 0), V(0, 1, 0)
square = qf.Wire.ByVertices([p, q, r, s])
print("\nsquare:", square, "area", square.Area(), "normal", square.Normal())
right = qf.Wire.ByVertices([q, V(2, 0, 0), V(2, 1, 0), r])
print("shared edge walked backwards:", right.DebugOrientations(), "start", right.StartVertex())
path = qf.Wire.ByVertices([V(0, 0, 0), V(1, 0, 0), V(1, 3, 0)], close=False).Reverse()
print("reversed path:", path.StartVertex(), "->", path.EndVertex(), "middle", path.VertexByParameter(0.5))
print("offset square:", [v.Coordinates() for v in square.Offset(0.1).Vertices()])
print("filleted square:", len(square.Fillet(0.1, segments=4).Vertices()), "vertices")

# Outlines from the shape generators.
outlines = {
    "square": qf.Wire.Square(size=2),
    "circle": qf.Wire.Circle(radius=1, sides=32),
    "half ellipse": qf.Wire.Ellipse(width=4, length=2, to_angle=180),
    "star": qf.Wire.Star(radius_a=1, radius_b=0.4, rays=5),
    "squircle": qf.Wire.Squircle(radius=1, a=4, b=4),
    "spiral": qf.Wire.Spiral(turns=3, sides=24, height=2),
    "I-beam": qf.Wire.IShape(width=10, length=20, a=2, b=3, c=5),
}
for name, wire in outlines.items():
    print(f"  {name:12} {len(wire.Vertices()):4} vertices  length {wire.Length():.4f}")
print("store_stats:", qf.store_stats())

# Faces: a 4x4 square with a 2x2 hole, its measures, containment and triangles.
outer = qf.Wire.ByVertices([V(0, 0, 0), V(4, 0, 0), V(4, 4, 0), V(0, 4, 0)])
hole = qf.Wire.ByVertices([V(1, 1, 0), V(3, 1, 0), V(3, 3, 0), V(1, 3, 0)])
face = qf.Face.ByWires([outer, hole])
print("\nface:", face, "normal", face.Normal(), "centre", face.CenterOfMass(), "perimeter", face.Perimeter())
print("contains (0.5, 2):", face.ContainsPoint(0.5, 2, 0), " in the hole:", face.ContainsPoint(2, 2, 0))
triangles = face.Triangulate()
print(len(triangles), "triangles, first:", [v.Coordinates() for v in triangles[0]])
normal = qf.Edge.ByFaceNormal(face, 1.5)
print("normal edge ends at", normal.EndVertex().Coordinates())
roof = qf.Wire.ByVertices([V(0, 0, 3), V(4, 0, 3), V(2, 3, 3)])
print("projected onto the face:", [v.Coordinates() for v in roof.Project(face).Vertices()])
print("store_stats:", qf.store_stats())

# Dictionaries: tag entities and move their data in and out of JSON.
beam = qf.Edge.ByStartVertexEndVertex(a, b)
beam.SetDictionaryValue("name", "beam B1")
beam.SetDictionaryValue("load_kN", 12.5)
beam.SetDictionaryValue("supports", [0, 1])
square.SetDictionary(qf.Dictionary.ByPythonDictionary({"layer": "walls", "level": 2}))
print("\nbeam:", beam.GetDictionary().ToJSON())
print("square:", square.GetDictionary().ToJSON())
a.SetDictionary(qf.Dictionary.FromJSON('{"material": {"name": "steel", "grade": "S355"}, "id": 7}'))
print("a:", a.GetDictionaryValue("material"), repr(a.GetDictionary()))

# Face shapes with holes, scaled and offset to a target area.
ring = qf.Face.Ring(inner_radius=0.25, outer_radius=0.5, sides=64)
print("\nring", ring, "holes:", len(ring.InternalBoundaries()))
plate = qf.Face.Square(size=4).AddInternalBoundaries([qf.Wire.Circle(radius=1.0, sides=32)])
print("plate with a round hole", plate)
for name, extra in (("LShape", {}), ("TShape", {}), ("CShape", {"c": 5}), ("IShape", {"c": 5}),
                    ("CrossShape", {})):
    print(f"  {name:10} area", getattr(qf.Face, name)(width=10, length=20, a=2, b=3, **extra).Area())
half = plate.ScaleToArea(plate.Area() / 2)
print("scaled to half:", half.Area(), "holes kept:", len(half.InternalBoundaries()))
print("offset to area 1:", qf.Face.ByOffsetArea(qf.Face.Rectangle(width=2, length=1), 1.0).Area())
lifted = qf.Face.Rectangle(z=5, width=2, length=1)
print("projected centre:", lifted.Project(qf.Face.Square()).CenterOfMass())

# Solids: a box, a prism over the holed plate and a cylinder; their volumes, a
# containment test and the mesh of a cell (every face meshed on its own vertices).
box = qf.Cell.Box(width=2, length=3, height=4)
print("\nbox", box, "compactness", round(box.Compactness(), 4))
slab = qf.Cell.Prism(plate, 0.5)
print("plate extruded by 0.5", slab, "holes in its top:", len(slab.Faces()[1].InternalBoundaries()))
drum = qf.Cell.Cylinder(radius=1.0, height=2.0, segments=64)
print("cylinder", drum, "centre inside:", drum.ContainsPoint(0, 0, 1))
print("two boxes in one shell:", qf.Shell.ByFaces(box.Faces() + qf.Cell.Box(5).Faces()).Volume())
print("mesh of the box:", qf.Mesh.ByCell(box))

# Round solids, roofs and a cell complex: two boxes side by side share the face
# between them once merged, so the complex's boundary leaves it out.
ball = qf.Cell.Sphere(radius=1.0, u_segments=32, v_segments=16)
print("sphere", ball, "faces", len(ball.Faces()), "(faceted: 4/3 pi = 4.1888)")
print("torus", qf.Cell.Torus(), "cone", qf.Cell.Cone())
footprint = qf.Face.Rectangle(width=4, length=2)
for kind in ("flat", "shed", "hip", "gable"):
    print(f"{kind} roof over 4 x 2, height 3:", qf.Cell.Roof(footprint, 3.0, kind))
pair = qf.CellComplex.ByCells([qf.Cell.Box(), qf.Cell.Box(1, 0, 0)])
print("complex", pair, "faces", len(pair.Faces()), "boundary area", pair.Area())

# Meshes and grids: the holed face as OBJ and STL text (a Mesh outlives clear_store()),
# then grid lines and points laid on it, each call returned as a new Cluster.
mesh = qf.Mesh.ByFace(face)
print("\nmesh:", mesh, "area", mesh.Area())
with open("demo.obj", "w") as out:
    out.write(mesh.ToOBJ())
with open("demo.stl", "w") as out:
    out.write(mesh.ToSTL())
print("wrote demo.obj and demo.stl; OBJ starts", mesh.ToOBJ().splitlines()[:2])
before = qf.store_stats()
qf.Grid.EdgesByParameters(face, u_range=[0.25, 0.5, 0.75], v_range=[0.5])
qf.Grid.VerticesByDistances(face, u_range=[1, 2, 3], v_range=[1, 2, 3])
print("grids made", qf.store_stats()[0] - before[0], "vertices (two unit squares included)")
qf.clear_store()
print("after clear_store:", qf.store_stats(), "- the mesh still reads", mesh)

# Transforms and the plotly view: a copy of a box turned about its own edge, a scaled
# and a moved copy (sources are never changed; shared vertices stay shared), then
# Topology.Show with a renderer that shows nothing, so it only returns the figure,
# written to demo.html with plotly.js inside the file: the page opens offline.
import plotly.io as pio
from plotly.io.base_renderers import ExternalRenderer


class Quiet(ExternalRenderer):
    def render(self, fig_dict):
        pass


pio.renderers["quiet"] = Quiet()
T = qf.Topology
block = qf.Cell.Box(width=2, length=1, height=1)
hinge = qf.Vertex.ByCoordinates(2, 0, 0)
turned = T.Rotate(block, origin=hinge, axis=[0, 1, 0], angle=-90)
print("\nturned", turned, "its vertices:", len(turned.Vertices()))
tall = T.ScaleCell(block, origin=hinge, z=3)
print("scaled", tall, "moved face:", T.TranslateFace(qf.Face.Square(), z=2).CenterOfMass())
try:
    T.Rotate(block, axis=[0, 0, 0], angle=30)
except ValueError as e:
    print("zero axis:", e)
model = qf.Cell.ByFaces(turned.Faces() + T.Translate(block, x=4).Faces())
fig = T.Show(model, renderer="quiet", face_color="orange", width=900, height=600)
fig.write_html("demo.html", include_plotlyjs=True)
print("wrote demo.html:", len(fig.data), "traces")

# A small building as a cell complex: three rooms in a row on the ground floor, a hall
# across their ends and one room upstairs. Its dual graph has a node per room at the
# room's centre of mass and an edge between rooms that lie face to face; centralities
# tell which rooms the circulation runs through.
G = qf.Graph
rooms = [qf.Cell.Box(x, 0, 0, 4, 5, 3) for x in (0, 4, 8)]
rooms.append(qf.Cell.Box(0, 5, 0, 12, 2, 3))  # the hall along the three rooms
rooms.append(qf.Cell.Box(0, 0, 3, 8, 5, 3))  # upstairs, over the first two rooms
building = qf.CellComplex.ByCells(rooms)
plan = G.ByTopology(building)
print("\nbuilding:", building, "dual graph:", plan)
betweenness = plan.BetweennessCentrality()
closeness = plan.ClosenessCentrality()
pagerank = plan.PageRank()
for k, room in enumerate(plan.Vertices()):
    print(f"  room at {tuple(room.Coordinates())}: {plan.VertexDegree(room)} neighbours, "
          f"betweenness {betweenness[k]:.3f}, closeness {closeness[k]:.3f}, "
          f"PageRank {pagerank[k]:.3f}")
drawing = plan.Reshape("tree", root_vertex=plan.Vertices()[3])
print("tree layout from the hall:", [tuple(v.Coordinates()[:2]) for v in drawing.Vertices()])
print("line graph (one node per doorway):", plan.LineGraph())
