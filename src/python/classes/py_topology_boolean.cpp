// Topology: the Boolean operations on two cells (Union, Intersection,
// Difference). A failed operation raises ValueError with the kernel's message.
#include "boolean/boolean.h"
#include "classes/classes.h"
#include "support/entity.h"
#include "support/frame.h"

namespace quorvelid::py {

namespace {

constexpr TopologyKind kCell = TopologyKind::Cell;

template <Boolean::BooleanOperation Op>
PyObject* boolean_operation(PyObject*, CellHandle cell1, CellHandle cell2) {
  Boolean::BooleanResult r;
  {
    StoreFrame frame;
    frame.check(cell1);
    frame.check(cell2);
    r = Boolean::perform_operation(frame.store(), cell1, cell2, Op);
  }
  if (!r.success || !r.topology || r.topology->kind != kCell) throw DomainError(r.message);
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
