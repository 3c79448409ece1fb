// GetDictionary, SetDictionary, SetDictionaryValue and GetDictionaryValue,
// written once over the kind and attached to every entity class.
#include "classes/py_entity_dictionary.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "binder/typed.h"
#include "classes/classes.h"
#include "classes/py_dictionary.h"
#include "support/dict_convert.h"
#include "support/entity.h"
#include "support/frame.h"
#include "support/kernel_call.h"
#include "topology/store/entity_dictionary.h"

namespace quorvelid::py {

namespace {

template <TopologyKind K>
PyObject* get_dictionary_method(PyObject* self) {
  const Handle<K> h = self_handle<K>(self);
  return wrap_dictionary(
      in_store_frame([h](const TopologyStore& s) { return get_dictionary<K>(s, h); }, h));
}

template <TopologyKind K>
PyObject* set_dictionary_method(PyObject* self, DictionaryArg dictionary) {
  const SharedUse use(dictionary.obj);
  set_entity_dictionary(self_handle<K>(self), use.map());
  Py_RETURN_NONE;
}

// The value is converted inside the frame but before the table lock is taken:
// its hooks may call back into the module (reads of this very entity
// included), while clear_store() stays refused until the frame closes.
template <TopologyKind K>
PyObject* set_dictionary_value_method(PyObject* self, std::string_view key, PyObject* value) {
  const Handle<K> h = self_handle<K>(self);
  in_store_frame(
      [&](TopologyStore& s) {
        DictionaryValue converted = python_to_dict_value(value);
        set_dictionary_value<K>(s, h, key, std::move(converted));
      },
      h);
  Py_RETURN_NONE;
}

template <TopologyKind K>
PyObject* get_dictionary_value_method(PyObject* self, std::string_view key) {
  const Handle<K> h = self_handle<K>(self);
  const std::optional<DictionaryValue> value =
      in_store_frame([&](const TopologyStore& s) { return get_dictionary_value<K>(s, h, key); }, h);
  if (!value) Py_RETURN_NONE;
  return dict_value_to_python(*value);
}

// The noun of each kind in the docstrings.
constexpr const char* kNouns[kKindCount] = {"vertex", "edge", "wire",         "face",
                                            "shell",  "cell", "cell complex", "cluster"};

template <TopologyKind K>
void add_methods(ClassBuilder& b) {
  const std::string noun = kNouns[static_cast<int>(K)];
  b.method<get_dictionary_method<K>>("GetDictionary", {},
                                     ("Get the dictionary attached to this " + noun).c_str());
  b.method<set_dictionary_method<K>>("SetDictionary", {{"dictionary", nullptr}},
                                     ("Set the dictionary for this " + noun).c_str());
  b.method<set_dictionary_value_method<K>>(
      "SetDictionaryValue", {{"key", nullptr}, {"value", nullptr}},
      ("Set a single key-value pair in the " + noun + "'s dictionary").c_str());
  b.method<get_dictionary_value_method<K>>(
      "GetDictionaryValue", {{"key", nullptr}},
      ("Get a value from the " + noun + "'s dictionary").c_str());
}

}  // namespace

Dictionary entity_dictionary(TopologyHandle entity) {
  return in_store_frame([entity](const TopologyStore& s) { return get_dictionary(s, entity); },
                        entity);
}

void set_entity_dictionary(TopologyHandle entity, const Dictionary& map) {
  in_store_frame([&](TopologyStore& s) { set_dictionary(s, entity, map); }, entity);
}

void add_dictionary_methods(ClassBuilder& builder, TopologyKind kind) {
  dispatch_kind(kind, [&]<TopologyKind K>() { add_methods<K>(builder); });
}

}  // namespace quorvelid::py
