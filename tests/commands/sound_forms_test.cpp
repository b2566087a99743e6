// Sounds held as WAV in the tree: extract --sounds=wav decodes and notes them, status compares
// them by their samples, create gives an unchanged one its record's bytes and encodes an edited
// one into its record's form, and refuses a WAV it cannot encode.

#include <gtest/gtest.h>

#include "commands/forms_site.h"
#include "content/sound.h"
#include "content/sound_wav.h"
#include "content/tree_form.h"
#include "content/wav.h"
#include "support/content_fixtures.h"
#include "support/fixtures.h"
#include "support/lame_fixtures.h"
#include "tree/tree_forms.h"

namespace tarvik {
namespace {

using testing::AsText;
using testing::Bytes;
using testing::FormsSite;
using testing::ReadBytes;
using testing::WriteBytes;
using Strings = std::vector<std::string>;

const Bytes kSpeech = testing::GameSound(0.8);
const Bytes kOtherSpeech = testing::GameSound(0.3, 700);
// Frames of the game's form whose audio is all zero bits: silence.
const Bytes kSilence = testing::MpegFixture{}.Build();
// What a few of the game's SB files hold instead of frames: 8-bit PCM.
const std::string kRawPcm = "\x80\x81\x7F\x80\x90";

// Sounds of the game's form, raw PCM under the same type, a picture and a text.
testing::MasterFixture SoundRecords() {
  testing::MasterFixture fixture;
  fixture.records = {{"020001P2.SB", AsText(kSpeech)},
                     {"QUEEN.JAS", "jas data"},
                     {"020002P2.SB", AsText(kOtherSpeech)},
                     {"RAW.SB", kRawPcm},
                     {"B1.PCX", AsText(testing::PcxFixture{}.Build())},
                     {"SILENCE.SB", AsText(kSilence)}};
  return fixture;
}

const std::string kNote =
    "format\ttarvik-forms 1\n"
    "wav\tSB/020001P2.SB\t020001P2.WAV\n"
    "wav\tSB/020002P2.SB\t020002P2.WAV\n"
    "wav\tSB/SILENCE.SB\tSILENCE.WAV\n";

const TreeFormRow* Wav() { return FindTreeForm("sounds", "wav"); }

// Where the speech record's WAV lies in the tree.
fs::path SpeechWav(const FormsSite& site) { return site.tree() / "SB" / "020001P2.WAV"; }

class SoundFormsTest : public ::testing::TestWithParam<int> {};

TEST_P(SoundFormsTest, SoundsGoOutAsWavAndComeBackByteForByte) {
  FormsSite site(SoundRecords());
  ASSERT_TRUE(site.Extract({Wav()}, GetParam()));
  EXPECT_EQ(site.Note(), kNote);
  ReadWavResult wav = ReadWav(ReadBytes(SpeechWav(site)));
  ASSERT_EQ(wav.fault, WavFault::kNone);
  EXPECT_EQ(wav.pcm.sampling_rate, 11025);
  EXPECT_EQ(wav.pcm.channels, 1);
  EXPECT_FALSE(fs::exists(site.tree() / "SB" / "020001P2.SB"));
  // Raw PCM is no sound of frames, and pictures stay PCX without their form: as they are.
  EXPECT_EQ(testing::ReadText(site.tree() / "SB" / "RAW.SB"), kRawPcm);
  EXPECT_TRUE(fs::exists(site.tree() / "PCX" / "B1.PCX"));
  EXPECT_EQ(site.StatusLinesNow(), Strings{"0 changed, 0 missing, 0 extra, 6 unchanged"});

  ASSERT_TRUE(site.Create(GetParam()));
  EXPECT_EQ(ReadBytes(site.new_master()), ReadBytes(site.master()));
  EXPECT_TRUE(site.findings.empty());
}

TEST_P(SoundFormsTest, BothFormsAtOnceShareTheNote) {
  FormsSite site(SoundRecords());
  ASSERT_TRUE(site.Extract({FindTreeForm("pictures", "png"), Wav()}, GetParam()));
  std::string note = site.Note();
  EXPECT_NE(note.find("png\tPCX/B1.PCX\tB1.PNG\n"), std::string::npos) << note;
  EXPECT_NE(note.find("wav\tSB/SILENCE.SB\tSILENCE.WAV\n"), std::string::npos) << note;
  ASSERT_TRUE(site.Create(GetParam()));
  EXPECT_EQ(ReadBytes(site.new_master()), ReadBytes(site.master()));
}

TEST_P(SoundFormsTest, AnEditedWavIsEncodedInTheRecordsForm) {
  FormsSite site(SoundRecords());
  ASSERT_TRUE(site.Extract({Wav()}, GetParam()));
  Bytes edited = WriteWav(testing::Tone(11025, 1, 1.2, 300));
  WriteBytes(SpeechWav(site), edited);
  Strings lines = site.StatusLinesNow();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("changed\tSB/020001P2.WAV\t")) << lines[0];

  ASSERT_TRUE(site.Create(GetParam()));
  EXPECT_TRUE(site.findings.empty());
  testing::MasterFixture expected = SoundRecords();
  FormConversion encoded = SoundFromWav("SB/020001P2.WAV", edited, kSpeech);
  ASSERT_EQ(encoded.refusal, "");
  expected.records[0].data = AsText(encoded.bytes);
  EXPECT_EQ(ReadBytes(site.new_master()), expected.Build());
  EXPECT_TRUE(SameForm(*ScanSound(encoded.bytes).first, *ScanSound(kSpeech).first));
}

// Longer than the records' sizes the content checks read in their own form (4 MiB): 25 s.
TEST_P(SoundFormsTest, AWavOfAnotherRateIsAWarningThatStrictRefuses) {
  FormsSite site(SoundRecords());
  ASSERT_TRUE(site.Extract({Wav()}, GetParam()));
  WriteBytes(SpeechWav(site), WriteWav(testing::Tone(44100, 2, 25)));
  const std::string finding = "SB/020001P2.WAV: 44100 Hz stereo, made the original's 11025 Hz mono";

  Status refused = site.Create(GetParam(), false, FormFindings::kRefuse);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ErrorKind::kTreeFilesOutOfForm);
  EXPECT_EQ(site.findings, Strings{finding});
  EXPECT_FALSE(fs::exists(site.new_master()));

  site.findings.clear();
  ASSERT_TRUE(site.Create(GetParam()));
  EXPECT_EQ(site.findings, Strings{finding});
  EXPECT_TRUE(fs::exists(site.new_master()));
}

TEST_P(SoundFormsTest, AWavThatCannotBeEncodedFailsTheRebuildNamingIt) {
  FormsSite site(SoundRecords());
  ASSERT_TRUE(site.Extract({Wav()}, GetParam()));
  WriteBytes(SpeechWav(site), testing::WavFixture{.bits_per_sample = 8}.Build());
  const std::string refusal = "SB/020001P2.WAV: 8-bit samples; a sound's WAV must hold 16-bit PCM";
  Strings lines = site.StatusLinesNow();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "form\t" + refusal);

  Status failed = site.Create(GetParam());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().reason, refusal);
  EXPECT_FALSE(fs::exists(site.new_master()));
}

INSTANTIATE_TEST_SUITE_P(Jobs, SoundFormsTest, ::testing::Values(1, 4),
                         [](const auto& info) { return "Jobs" + std::to_string(info.param); });

}  // namespace
}  // namespace tarvik
