// Errors as values: an operation answers its value or exactly one message string.
//
// A message is the exact text the interface shows the writer: its wording, full stop
// included, is part of the interface, so change it only together with the interface. No
// exception is meant to cross a command's boundary (dispatch catches one as a last resort).
//
// Both types are [[nodiscard]]: an outcome nobody looks at is a failure nobody reports. Where a
// failure really changes nothing (a best-effort clean-up), say so with ignore_error().
#pragma once

#include <cassert>
#include <string>
#include <utility>

namespace tessaline {

// The outcome of an operation that yields nothing on success.
class [[nodiscard]] Status {
 public:
  static Status Ok() { return Status(); }
  static Status Error(std::string message) { return Status(std::move(message), true); }

  bool ok() const { return !failed_; }
  const std::string& error() const { return error_; }
  // The same status: lets `return other.status();` forward a Status or a Result alike.
  const Status& status() const { return *this; }
  // Marks a failure that is deliberately dropped.
  void ignore_error() const {}

 private:
  Status() = default;
  Status(std::string message, bool failed) : error_(std::move(message)), failed_(failed) {}

  std::string error_;
  bool failed_ = false;
};

// The outcome of an operation that yields a T on success.
template <typename T>
class [[nodiscard]] Result {
 public:
  static Result Ok(T value) { return Result(std::move(value), {}, false); }
  static Result Error(std::string message) { return Result(T(), std::move(message), true); }
  // Passes on another operation's failure: `if (!r.ok()) return r.status();`. Only a failure
  // converts; an Ok status has no value to give.
  Result(const Status& failure) : Result(T(), failure.error(), true) { assert(!failure.ok()); }

  bool ok() const { return !failed_; }
  // Reading the value of a failure is a programming error.
  const T& value() const {
    assert(!failed_);
    return value_;
  }
  T& value() {
    assert(!failed_);
    return value_;
  }
  const std::string& error() const { return error_; }
  Status status() const { return failed_ ? Status::Error(error_) : Status::Ok(); }
  void ignore_error() const {}

 private:
  Result(T value, std::string error, bool failed)
      : value_(std::move(value)), error_(std::move(error)), failed_(failed) {}

  T value_;
  std::string error_;
  bool failed_;
};

}  // namespace tessaline
