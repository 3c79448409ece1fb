// Topology: the Boolean operations on two cells (Union, Intersection,
// Difference). A failed operation raises ValueError with the kernel's message.
#include "boolean/boolean.h"
#include "classes/classes.h"
#include "support/entity.h"
#include "support/frame.h"
#include "support/kernel_call.h"

namespace quorvelid::py {

namespace {

// Both operands and the accepted result are cells.
constexpr TopologyKind kCell = TopologyKind::Cell;

template <Boolean::BooleanOperation Op>
PyObject* boolean_operation(PyObject*, CellHandle cell1, CellHandle cell2) {
  // Both handles are passed to in_store_frame with the operation, and each registered method fixes
  // its own Op.
  const Boolean::BooleanResult r = in_store_frame(
      [&](TopologyStore& s) { return Boolean::perform_operation(s, cell1, cell2, Op); }, cell1,
      cell2);
  // Three cases raise DomainError with the kernel's message: a reported failure, no result
  // topology, or a result of another kind, so a successful Union that yields a non-cell still
  // raises.
  if (!r.success || !r.topology || r.topology->kind != kCell) throw DomainError(r.message);
  // The kind was checked just above, so as<kCell> converts a matching handle.
  return wrap_handle(r.topology->as<kCell>());
}

}  // namespace

void add_topology_boolean_methods(ClassBuilder& b) {
  b.static_method<boolean_operation<Boolean::BooleanOperation::Union>>(
      "Union", {{"cell1", nullptr}, {"cell2", nullptr}}, "Union of two cells");
  b.static_method<boolean_operation<Boolean::BooleanOperation::Intersection>>(
      "Intersection", {{"cell1", nullptr}, {"cell2", nullptr}}, "Intersection of two cells");
  b.static_method<boolean_operation<Boolean::BooleanOperation::Difference>>(
      "Difference", {{"cell1", nullptr}, {"cell2", nullptr}}, "Difference of two cells");
}

}  // namespace quorvelid::py
