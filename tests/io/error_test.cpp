#include "io/error.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tarvik {
namespace {

// Asking a success for its error, or a failure for its value, is a fault of the caller: the
// program ends naming it, instead of going on with whatever bytes lie there.
struct WrongAccess {
  const char* name;
  std::function<void()> access;
  const char* said;
};

Result<std::string> Failed() { return Error{"A.BIN", "no such file", ErrorKind::kNotFound}; }

TEST(ErrorModel, AWrongAccessEndsTheProgramNamingIt) {
  const WrongAccess cases[] = {
      {"error of a success Status", [] { (void)Status().error(); },
       "internal fault: the error of a success was asked for"},
      {"error of a success Result", [] { (void)Result<int>(7).error(); },
       "internal fault: the error of a success was asked for"},
      {"value of a failure", [] { (void)Failed().value(); },
       "internal fault: the value of a failure was asked for: A.BIN: no such file"},
      {"dereferenced failure", [] { (void)Failed()->size(); },
       "the value of a failure was asked for: A.BIN"},
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const auto& wrong : cases) {
    SCOPED_TRACE(wrong.name);
    EXPECT_DEATH(wrong.access(), wrong.said);
  }
}

TEST(ErrorModel, RightAccessesAnswer) {
  Result<std::string> held = std::string("bytes");
  EXPECT_EQ(*held, "bytes");
  EXPECT_EQ(held->size(), 5u);
  EXPECT_EQ(Failed().error().kind, ErrorKind::kNotFound);
  EXPECT_EQ(Status(Failed().error()).error().Describe(), "A.BIN: no such file");
}

}  // namespace
}  // namespace tarvik
