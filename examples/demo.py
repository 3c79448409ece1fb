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
