// A build without the sounds' codec: every conversion says so in one line.

#include <gtest/gtest.h>

#include "content/sound_codec.h"
#include "content/sound_wav.h"
#include "support/content_fixtures.h"

namespace tarvik {
namespace {

TEST(NoSoundCodecTest, EveryConversionSaysThatTheBuildCannotConvertSounds) {
  EXPECT_FALSE(HasSoundCodec());
  testing::Bytes game_sound = testing::MpegFixture{}.Build();
  WavFromSound wav = SoundAsWav(game_sound);
  EXPECT_FALSE(wav.ok);
  EXPECT_EQ(wav.problem, kNoSoundCodec);
  SoundFromWav sound = WavAsSound("SB/X.WAV", game_sound, testing::WavFixture{}.Build());
  EXPECT_FALSE(sound.ok);
  EXPECT_EQ(sound.findings, std::vector<std::string>{"SB/X.WAV: " + std::string(kNoSoundCodec)});
}

}  // namespace
}  // namespace tarvik
