// extract --sounds=wav on the command line: where the build has the sounds' codec, the sounds
// go out as WAV and come back, a WAV of another rate a warning; where it has none, the option
// is refused in one line.

#include <gtest/gtest.h>

#include "cli/cli_fixture.h"
#include "content/sound_codec.h"
#include "content/wav.h"
#include "core/exit_status.h"
#include "support/content_fixtures.h"

namespace tarvik {
namespace {

class SoundsCommandLineTest : public CommandLineTest {
 protected:
  SoundsCommandLineTest() {
    testing::MasterFixture fixture;
    fixture.records = {{"SILENCE.SB", testing::AsText(testing::MpegFixture{}.Build())},
                       {"QUEEN.JAS", "jas"}};
    testing::WriteBytes(Master(), fixture.Build());
  }
  std::string Tree() const { return (work / "tree").string(); }
};

TEST_F(SoundsCommandLineTest, WithoutTheCodecTheOptionIsRefusedInOneLine) {
  if (HasSoundCodec()) GTEST_SKIP() << "this build has the sounds' codec";
  EXPECT_EQ(Run({"extract", Master(), "--sounds=wav", "--tree", Tree()}), kExitFailure);
  EXPECT_EQ(err.str(), "tarvik: --sounds=wav: " + std::string(kNoSoundCodec) + "\n");
  EXPECT_EQ(out.str(), "");
  EXPECT_FALSE(fs::exists(work / "tree"));
}

TEST_F(SoundsCommandLineTest, SoundsGoOutAsWavAndAnotherRateIsAWarningThatStrictRefuses) {
  if (!HasSoundCodec()) GTEST_SKIP() << "this build has no sounds' codec";
  ASSERT_EQ(Run({"extract", Master(), "--sounds=wav", "--tree", Tree()}), kExitSuccess)
      << err.str();
  EXPECT_EQ(ReadWav(testing::ReadBytes(work / "tree" / "SB" / "SILENCE.WAV")).fault,
            WavFault::kNone);
  EXPECT_EQ(Run({"status", Master(), "--tree", Tree()}), kExitSuccess) << out.str();

  Pcm stereo{44100, 2, std::vector<std::int16_t>(8000, 1200)};
  testing::WriteBytes(work / "tree" / "SB" / "SILENCE.WAV", WriteWav(stereo));
  const std::string warning = "SB/SILENCE.WAV: 44100 Hz stereo, made the original's 11025 Hz mono";
  EXPECT_EQ(Run({"create", Master(), "--strict", "--tree", Tree()}), kExitFailure);
  EXPECT_NE(err.str().find(warning), std::string::npos) << err.str();
  EXPECT_FALSE(fs::exists(Master() + ".NEW"));
  EXPECT_EQ(Run({"create", Master(), "--tree", Tree()}), kExitSuccess) << err.str();
  EXPECT_NE(err.str().find("tarvik: warning: " + warning + "\n"), std::string::npos) << err.str();
  EXPECT_TRUE(fs::exists(Master() + ".NEW"));
}

}  // namespace
}  // namespace tarvik
