/*
 * Checks that a failure's message survives being passed from one Result type to another and from a
 * Status to a Result, and that misuse stops on an assert. Two small helpers do the forwarding in
 * their return statements, and a table runs both through success and failure.
 */
#include "core/support/result.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaline {
namespace {

Result<int> parse_digit(char c) {
  if (c < '0' || c > '9') return Result<int>::Error(std::string("Not a digit: ") + c);
  return Result<int>::Ok(c - '0');
}

// Forwards a Result's failure into another value type, and a Status's into a Result.
Result<std::string> digit_name(char c) {
  Result<int> digit = parse_digit(c);
  // status() rebuilds a Status from the int failure, and the converting constructor makes a string
  // Result of it.
  if (!digit.ok()) return digit.status();
  return Result<std::string>::Ok(std::string(static_cast<size_t>(digit.value()), '|'));
}

Result<std::string> checked(const Status& status) {
  if (!status.ok()) return status;
  return Result<std::string>::Ok("fine");
}

TEST(Result, AFailureForwardsItsMessageUnchanged) {
  struct Case {
    Result<std::string> got;
    bool ok;
    std::string text;  // the value, or the message
  };
  const Case cases[] = {
      {digit_name('3'), true, "|||"},
      {digit_name('x'), false, "Not a digit: x"},
      {checked(Status::Ok()), true, "fine"},
      {checked(Status::Error("Disk full.")), false, "Disk full."},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.got.ok(), c.ok) << c.text;
    EXPECT_EQ(c.ok ? c.got.value() : c.got.error(), c.text);
    EXPECT_EQ(c.got.status().ok(), c.ok);
    EXPECT_EQ(c.got.status().error(), c.ok ? "" : c.text);
  }
}

TEST(ResultDeathTest, ReadingTheValueOfAFailureIsCaughtInCheckedBuilds) {
  Result<int> failed = parse_digit('x');
  // Death is expected only where assert is active; with NDEBUG the statement simply runs.
  EXPECT_DEBUG_DEATH((void)failed.value(), "failed_");
  EXPECT_DEBUG_DEATH(Result<int>(Status::Ok()).ignore_error(), "failure.ok");
}

}  // namespace
}  // namespace tessaline
