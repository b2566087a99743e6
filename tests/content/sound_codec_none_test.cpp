// A build without the sounds' codec: every conversion says so in one line.

#include <gtest/gtest.h>

#include "content/sound_codec.h"
#include "content/sound_wav.h"
#include "content/tree_form.h"
#include "support/content_fixtures.h"

namespace tarvik {
namespace {

TEST(NoSoundCodecTest, EveryConversionSaysThatTheBuildCannotConvertSounds) {
  EXPECT_FALSE(HasSoundCodec());
  testing::Bytes game_sound = testing::MpegFixture{}.Build();
  EXPECT_TRUE(SoundAsWav(game_sound).empty());
  FormConversion sound = SoundFromWav("SB/X.WAV", testing::WavFixture{}.Build(), game_sound);
  EXPECT_TRUE(sound.bytes.empty());
  EXPECT_EQ(sound.refusal, "SB/X.WAV: " + std::string(kNoSoundCodec));
  const TreeFormRow* wav = FindTreeForm("sounds", "wav");
  ASSERT_NE(wav, nullptr);
  EXPECT_EQ(FormUnavailable(*wav), "--sounds=wav: " + std::string(kNoSoundCodec));
}

}  // namespace
}  // namespace tarvik
