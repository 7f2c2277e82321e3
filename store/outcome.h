#pragma once
// What a store operation found, as a value: the thing asked for, or why there is none. The
// callers decide what the user is told (a box of the program, a tool's message).
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace tvx::store {

enum class Failure : uint8_t {
  Busy,        // another workstation held the file's lock for the whole wait
  NoLock,      // no lock that excludes the other workstations could be had
  Missing,     // the file is not there
  Refused,     // the file is there but cannot be opened (write-protected, a drive error)
  Unreadable,  // the file opened but could not be read whole
  Damaged,     // the bytes read are no such file (detail says how)
  NotMapped,   // the drive of the user's directory is mapped to no folder
  NotWritten,  // a write or its flush failed: the file holds what it held before
};

// Nothing to give back but that it was done.
struct Done {};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  Result(Failure failure, std::string detail = {})  // NOLINT(google-explicit-constructor)
      : failure_(failure), detail_(std::move(detail)) {}

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  // Only when not ok.
  Failure failure() const { return failure_; }
  // What a Damaged or Unreadable result adds: which record, which part.
  const std::string& detail() const { return detail_; }

  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

 private:
  std::optional<T> value_;
  Failure failure_ = Failure::Damaged;
  std::string detail_;
};

using Outcome = Result<Done>;

}  // namespace tvx::store
