// Entity ids and typed handles. A handle is the entity's id plus its row in its
// kind's table; records are found by the row alone, identity compares both parts.
#pragma once

#include <cstdint>

#include "base/hash.h"
#include "base/kinds.h"

namespace quorvelid {

using TopologyId = std::uint64_t;

template <TopologyKind K>
struct Handle {
  static constexpr TopologyKind kind = K;
  TopologyId id = 0;
  std::uint32_t index = 0;

  friend constexpr bool operator==(const Handle& a, const Handle& b) noexcept {
    return a.id == b.id && a.index == b.index;
  }
};

// Fixed-key mix of a handle's id and row for the kernel's hash maps: the
// iteration order of a set built with it depends only on the handles inserted
// and their order.
struct HandleHash {
  template <TopologyKind K>
  std::size_t operator()(const Handle<K>& h) const noexcept {
    return mix64(h.id ^ (std::uint64_t{h.index} << 40 | std::uint64_t{h.index} >> 24));
  }
};

using VertexHandle = Handle<TopologyKind::Vertex>;
using EdgeHandle = Handle<TopologyKind::Edge>;
using WireHandle = Handle<TopologyKind::Wire>;
using FaceHandle = Handle<TopologyKind::Face>;
using ShellHandle = Handle<TopologyKind::Shell>;
using CellHandle = Handle<TopologyKind::Cell>;
using CellComplexHandle = Handle<TopologyKind::CellComplex>;
using ClusterHandle = Handle<TopologyKind::Cluster>;

// A handle of any kind, as stored in cluster member lists.
struct TopologyHandle {
  TopologyKind kind = TopologyKind::Vertex;
  TopologyId id = 0;
  std::uint32_t index = 0;

  TopologyHandle() = default;
  constexpr TopologyHandle(TopologyKind k, TopologyId i, std::uint32_t row) noexcept
      : kind(k), id(i), index(row) {}
  template <TopologyKind K>
  constexpr TopologyHandle(Handle<K> h) noexcept : kind(K), id(h.id), index(h.index) {}  // NOLINT

  template <TopologyKind K>
  [[nodiscard]] constexpr Handle<K> as() const noexcept {
    return Handle<K>{id, index};
  }

  friend constexpr bool operator==(const TopologyHandle& a, const TopologyHandle& b) noexcept {
    return a.kind == b.kind && a.id == b.id && a.index == b.index;
  }
};

}  // namespace quorvelid
