// The kernel's one exception hierarchy. The binding layer maps each kind to a
// Python exception type; the message is the text the user sees.
#pragma once

#include <stdexcept>
#include <string>

namespace quorvelid {

enum class ErrorKind { Value, Overflow, Runtime };

struct Error : std::runtime_error {
  Error(ErrorKind k, const std::string& message) : std::runtime_error(message), kind(k) {}
  ErrorKind kind;
};

// A domain error: raised to Python as ValueError with the kernel's message.
struct DomainError : Error {
  explicit DomainError(const std::string& message) : Error(ErrorKind::Value, message) {}
};

// A handle whose row no longer exists (an object kept across clear_store()).
struct StaleHandleError : Error {
  StaleHandleError()
      : Error(ErrorKind::Value, "Topology - Error: the entity no longer exists in the store.") {}
};

// A count or table size that does not fit its integer type.
struct OverflowError : Error {
  explicit OverflowError(const std::string& message) : Error(ErrorKind::Overflow, message) {}
};

// An operation refused because of the store's current state.
struct StateError : Error {
  explicit StateError(const std::string& message) : Error(ErrorKind::Runtime, message) {}
};

inline constexpr const char* kWireTooShort = "Wire requires at least 2 vertices";

}  // namespace quorvelid
