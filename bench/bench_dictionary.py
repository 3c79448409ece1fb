"""Dictionary JSON text against Python's json module on the same 10 MB nested
document, in the same run (goal: at least 3x faster both ways), and the cost of
SetDictionaryValue / GetDictionaryValue on 100,000 vertices."""
import json
import random
import time

import quorvelid_fast as qf

TARGET_BYTES = 10 * 1024 * 1024


def document(target_bytes):
    """A model-like document: entities with ids, names, points, tags and a
    nested property object, until the compact text reaches target_bytes."""
    rng = random.Random(7)
    entities = []
    size = 0
    i = 0
    while size < target_bytes:
        entity = {
            "id": i,
            "name": f"entity-{i}",
            "kind": rng.choice(["Vertex", "Edge", "Face", "Cell"]),
            "position": [rng.uniform(-1e3, 1e3) for _ in range(3)],
            "tags": ["load-bearing", "exterior"] if i % 3 else [],
            "properties": {
                "material": rng.choice(["steel", "concrete", "timber", "glass"]),
                "load": round(rng.uniform(0, 500), 3),
                "active": i % 2 == 0,
                "note": None if i % 5 else "checked \"twice\"\tby Ann",
                "layers": [{"t": 0.02, "name": "skin"}, {"t": 0.2, "name": "core"}],
            },
        }
        entities.append(entity)
        size += len(json.dumps(entity, separators=(",", ":"), ensure_ascii=False)) + 1
        i += 1
    return {"model": "bench", "version": 3, "entities": entities}


def best_of(fn, repeat=5):
    best = float("inf")
    result = None
    for _ in range(repeat):
        start = time.perf_counter()
        result = fn()
        best = min(best, time.perf_counter() - start)
    return best, result


def ns_per_call(fn, items, repeat=5):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        fn(items)
        best = min(best, time.perf_counter() - start)
    return best / len(items) * 1e9


def json_benchmark():
    py = document(TARGET_BYTES)
    text = json.dumps(py, separators=(",", ":"), ensure_ascii=False)
    d = qf.Dictionary.FromJSON(text)
    t_dumps, _ = best_of(lambda: json.dumps(py, separators=(",", ":"), ensure_ascii=False))
    t_to, ours = best_of(d.ToJSON)
    t_loads, _ = best_of(lambda: json.loads(text))
    t_from, _ = best_of(lambda: qf.Dictionary.FromJSON(text))
    assert json.loads(ours) == py
    mb = len(text.encode()) / 1e6
    print(f"document: {mb:.1f} MB, {len(py['entities'])} entities")
    print(f"{'Dictionary.ToJSON':28} {t_to * 1e3:8.1f} ms   json.dumps {t_dumps * 1e3:8.1f} ms"
          f"   {t_dumps / t_to:5.1f}x")
    print(f"{'Dictionary.FromJSON':28} {t_from * 1e3:8.1f} ms   json.loads {t_loads * 1e3:8.1f} ms"
          f"   {t_loads / t_from:5.1f}x")


def flat_documents(keys=120_000):
    """Flat objects of many keys: mixed values (integers, floats, short strings,
    small lists, literals) and one document per value kind."""
    rng = random.Random(11)
    kinds = {
        "integers": lambda i: rng.randrange(-10**9, 10**9),
        "floats": lambda i: rng.uniform(-1e6, 1e6),
        "strings": lambda i: f"s{rng.randrange(10**6)}-{i % 97}",
    }

    def mixed(i):
        pick = i % 5
        if pick == 0:
            return rng.randrange(-10**9, 10**9)
        if pick == 1:
            return rng.uniform(-1e6, 1e6)
        if pick == 2:
            return f"s{rng.randrange(10**6)}"
        if pick == 3:
            return [rng.randrange(100), rng.uniform(0, 1), "x"]
        return [True, False, None][i % 3]

    docs = {"mixed": {f"key{i}": mixed(i) for i in range(keys)}}
    for name, make in kinds.items():
        docs[name] = {f"key{i}": make(i) for i in range(keys)}
    return docs


def flat_benchmark():
    # Goals: FromJSON at least 4x json.loads on each document, ToJSON at least 8x json.dumps.
    for name, py in flat_documents().items():
        text = json.dumps(py, separators=(",", ":"), ensure_ascii=False)
        d = qf.Dictionary.FromJSON(text)
        t_loads, _ = best_of(lambda: json.loads(text))
        t_from, _ = best_of(lambda: qf.Dictionary.FromJSON(text))
        t_dumps, _ = best_of(lambda: json.dumps(py, separators=(",", ":"), ensure_ascii=False))
        t_to, _ = best_of(d.ToJSON)
        read, write = t_loads / t_from, t_dumps / t_to
        print(f"{name:9} {len(text) / 1e6:4.1f} MB  FromJSON {read:5.1f}x json.loads"
              f" (goal 4x: {'met' if read >= 4 else 'NOT met'})   ToJSON {write:5.1f}x json.dumps"
              f" (goal 8x: {'met' if write >= 8 else 'NOT met'})")


def entity_benchmark(count=100_000):
    qf.clear_store()
    vertices = [qf.Vertex.ByCoordinates(float(i), 0.0, 0.0) for i in range(count)]

    def loop(vs):
        for _ in vs:
            pass

    def set_int(vs):
        for v in vs:
            v.SetDictionaryValue("id", 12345)

    def set_str(vs):
        for v in vs:
            v.SetDictionaryValue("name", "column-A7")

    def get(vs):
        for v in vs:
            v.GetDictionaryValue("id")

    def get_absent(vs):
        for v in vs:
            v.GetDictionaryValue("absent")

    floor = ns_per_call(loop, vertices)
    print(f"{count} vertices (loop overhead {floor:.1f} ns per item, included below)")
    for name, fn in [("SetDictionaryValue(int)", set_int), ("SetDictionaryValue(str)", set_str),
                     ("GetDictionaryValue", get), ("GetDictionaryValue(absent)", get_absent)]:
        print(f"{name:28} {ns_per_call(fn, vertices):8.1f} ns per call")
    qf.clear_store()


def main():
    json_benchmark()
    flat_benchmark()
    entity_benchmark()


if __name__ == "__main__":
    main()
