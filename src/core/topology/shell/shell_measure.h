// Shell measures: surface area, enclosed volume and the area-weighted centre.
// Callers hold no table lock: the face normals these read may be cached, which
// takes the face table exclusively.
#pragma once

#include <cstdint>
#include <vector>

#include "base/vec3.h"
#include "topology/store/store.h"

namespace quorvelid::Shell {

// Sum of Face::area over the faces in list order, from -0.0 (so -0.0 without
// faces).
[[nodiscard]] double area(const TopologyStore& store, ShellHandle shell);

// The enclosed volume of a closed shell; 0.0 for an open shell or one without
// faces.
//
// Phases: (1) per face its centre, unit normal, area and boundary walk; a hole
// wire that winds the same way as the outer wire about the face normal is read
// backwards, so every face's walk is its boundary as seen from its normal.
// (2) Faces meet where their walks share an edge, compared by its two end
// vertices (a merge of cells leaves distinct edge entities between the same
// vertices); only a pair of vertices walked by exactly two entries of two
// different faces joins them. (3) Each connected component is oriented from its
// first face in list order: a neighbour that walks the shared edge the same
// way is flipped. (4) Per component, the divergence sum over its faces in list
// order, acc += s * area with s = n . (c - o) (negated for a flipped face; c
// the face centre, o the shell's first vertex, faces without a normal
// skipped), and the component volume
// |acc / 3|. (5) A component counts negative when one of its vertices lies
// inside an odd number of the other components (a void), and the components
// are added to 0.0 in the order of their first faces.
//
// A convex shell is one component whose faces all point out (or all in), so the
// result is bit for bit the plain divergence sum about the first vertex with
// each face turned away from the mean of the face centres. Cost: O(E log E) for E edge entries,
// plus one ray cast per pair of nested component boxes.
[[nodiscard]] double volume(const TopologyStore& store, ShellHandle shell);

// One closed component of a shell among the shells of one solid.
struct NestedComponent {
  std::uint32_t shell;  // position of its shell in the list given
  double volume;        // |acc / 3|, negated for a void
  Point3 centre;        // area-weighted mean of its face centres
};

// The components of the given shells (a cell's outer and inner shells), shell
// by shell, each in the order of its first face: phases (1) to (4) of
// volume() per shell, phase (5) over the components of all the shells
// together. A void shell inside the outer one is thus negative, and an island
// that lies in a void, whichever shell holds it, is inside two surfaces and
// positive. An open shell or one without faces has none. volume(shell) adds
// the volumes of {shell}'s components to 0.0. Cost: as volume() over all the
// shells, the nesting tests taken over every pair of components.
[[nodiscard]] std::vector<NestedComponent> nested_components(
    const TopologyStore& store, const std::vector<ShellHandle>& shells);

// Area-weighted mean of the face centres (Face::center_of_mass), summed as
// offsets from the shell's first vertex and added back to it; the origin when
// the total area is not above 1e-10 (NaN included) or without faces. For a
// shell whose face centres reach less than tol::kNormalExtent from that vertex
// the 1e-10 shrinks with the square of the reach (tol::degenerate_area).
[[nodiscard]] Point3 center_of_mass(const TopologyStore& store, ShellHandle shell);

}  // namespace quorvelid::Shell
