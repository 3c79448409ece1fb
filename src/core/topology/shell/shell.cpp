/*
 * Builds shells from face lists and answers navigation on them. by_faces counts edge uses across
 * the faces to fix the closed flag once, then stores the faces unchanged. is_closed and faces read
 * the record back. The edge, wire and vertex queries run a Face collector over the stored faces
 * through collect, which keeps first occurrences.
 */
#include "topology/shell/shell.h"

#include <tsl/robin_map.h>

#include "base/cancel.h"
#include "topology/face/face.h"
#include "topology/store/handle_set.h"

namespace quorvelid::Shell {

namespace {

// Runs part(face) over the faces in order and keeps each handle once.
template <TopologyKind K, class Part>
std::vector<Handle<K>> collect(const TopologyStore& store, ShellHandle shell, Part&& part) {
  return first_seen_over<K>(faces(store, shell), [&](FaceHandle f) { return part(store, f); });
}

}  // namespace

ShellHandle by_faces(TopologyStore& store, std::vector<FaceHandle> faces) {
  // For example, a cube's six faces count each of their 12 edges twice, so the shell is closed. An
  // edge used once, as at an open border, or three times makes it open, and the loop stops at the
  // first such edge.
  tsl::robin_map<EdgeHandle, std::uint32_t, HandleHash> count;
  CancelPoll poll(256);
  for (const FaceHandle& f : faces) {
    for (const EdgeHandle& e : Face::edges(store, f)) ++count[e];
    poll.tick();
  }
  bool closed = true;
  for (const auto& [edge, n] : count) {
    if (n != 2) {
      closed = false;
      break;
    }
  }
  // The face list is moved into the store as given, so its order and repeats survive.
  return store.add_shell(std::move(faces), closed);
}

bool is_closed(const TopologyStore& store, ShellHandle shell) {
  return store.shells.read(shell, [](const ShellRecord& r) { return r.closed; });
}

std::vector<FaceHandle> faces(const TopologyStore& store, ShellHandle shell) {
  return store.shells.read(shell, [](const ShellRecord& r) { return r.faces; });
}

std::vector<EdgeHandle> edges(const TopologyStore& store, ShellHandle shell) {
  return collect<TopologyKind::Edge>(store, shell, Face::edges);
}

std::vector<WireHandle> wires(const TopologyStore& store, ShellHandle shell) {
  return collect<TopologyKind::Wire>(store, shell, Face::wires);
}

std::vector<VertexHandle> vertices(const TopologyStore& store, ShellHandle shell) {
  return collect<TopologyKind::Vertex>(store, shell, Face::vertices);
}

}  // namespace quorvelid::Shell
