// Errors as values: an operation answers its value or exactly one message string.
//
// A message is the exact text the interface shows the writer: its wording, full stop
// included, is part of the interface, so change it only together with the interface. No
// exception is meant to cross a command's boundary (dispatch catches one as a last resort).
#pragma once

#include <string>
#include <utility>

namespace tessaline {

// The outcome of an operation that yields nothing on success.
class Status {
 public:
  static Status Ok() { return Status(); }
  static Status Error(std::string message) { return Status(std::move(message), true); }

  bool ok() const { return !failed_; }
  const std::string& message() const { return message_; }

 private:
  Status() = default;
  Status(std::string message, bool failed) : message_(std::move(message)), failed_(failed) {}

  std::string message_;
  bool failed_ = false;
};

// The outcome of an operation that yields a T on success.
template <typename T>
class Result {
 public:
  static Result Ok(T value) { return Result(std::move(value), {}, false); }
  static Result Error(std::string message) { return Result(T(), std::move(message), true); }
  // Lets a function pass on another operation's failure unchanged.
  static Result From(const Status& status) { return Error(status.message()); }

  bool ok() const { return !failed_; }
  const T& value() const { return value_; }
  T& value() { return value_; }
  const std::string& error() const { return error_; }
  Status status() const { return failed_ ? Status::Error(error_) : Status::Ok(); }

 private:
  Result(T value, std::string error, bool failed)
      : value_(std::move(value)), error_(std::move(error)), failed_(failed) {}

  T value_;
  std::string error_;
  bool failed_;
};

}  // namespace tessaline
