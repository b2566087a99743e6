// Each input with which a fuzz harness found a fault, run through that harness's check.

#include <gtest/gtest.h>

#include "fuzz/checks.h"
#include "fuzz/findings.h"

namespace tarvik::testing {
namespace {

class FuzzFinding : public ::testing::TestWithParam<Finding> {};

TEST_P(FuzzFinding, PassesTheCheckOfItsHarness) {
  const Finding& finding = GetParam();
  TempDir scratch;
  std::string problem;
  switch (finding.harness) {
    case Harness::kDecode:
      problem = CheckDecoding(finding.input, scratch / "scratch");
      break;
    case Harness::kExtract:
      problem = CheckExtraction(finding.input, finding.show_progress);
      break;
    case Harness::kRebuild:
      problem = CheckRebuild(finding.input);
      break;
  }
  EXPECT_EQ(problem, "");
}

INSTANTIATE_TEST_SUITE_P(Findings, FuzzFinding, ::testing::ValuesIn(FuzzFindings()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tarvik::testing
