/*
 * Builds small WAV, PCX and MPEG audio files in memory, byte by byte, from the fields of a
 * fixture. Each `Build` composes headers and content through the helpers here, which write
 * multi-byte numbers low byte first whatever the machine's own order. For MPEG audio, `Header` and
 * `FrameLength` serve both the plain frames and the info frame, so the two agree in format and
 * size. Tags are made separately and can be put before or after the audio with `Joined`.
 */
#include "support/content_fixtures.h"

#include <algorithm>

namespace tarvik::testing {
namespace {

// Overwrites two bytes that must already exist, unlike the `Append` functions, which grow the
// buffer. 319, or 0x013F, becomes 3F 01.
void PutLittleEndian16(Bytes& out, std::size_t at, std::uint16_t value) {
  out[at] = static_cast<std::uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// One line of bytes as PCX encodes them: runs of up to 63 equal bytes as a count byte (its two
// high bits set) and the byte; a single byte below 0xC0 as it is.
void EncodeLine(Bytes& out, const Bytes& line) {
  for (std::size_t at = 0; at < line.size();) {
    std::size_t run = 1;
    while (at + run < line.size() && run < 63 && line[at + run] == line[at]) ++run;
    // A lone byte from 0xC0 up needs a count too, or it would be read as one: 0xC5 is written as
    // C1 C5. The count has six bits, hence the limit of 63; 100 equal bytes become a run of 63
    // (FF) and one of 37 (E5).
    if (run > 1 || line[at] >= 0xC0) out.push_back(static_cast<std::uint8_t>(0xC0 | run));
    out.push_back(line[at]);
    at += run;
  }
}

// kbit/s of MPEG-2 and 2.5 Layer III, and of MPEG-1 Layer III, by index.
constexpr int kLowBitRates[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
// Both tables have 15 entries, so the index must not exceed 14. Index 0 gives a rate of 0 and with
// it a frame length of 0.
constexpr int kMpeg1Layer3BitRates[] = {0,   32,  40,  48,  56,  64,  80, 96,
                                        112, 128, 160, 192, 224, 256, 320};
// Rows follow the header's version bits: MPEG-2.5, reserved, MPEG-2, MPEG-1. `FrameLength` divides
// by the rate, so it must not be called for the reserved row.
constexpr int kSamplingRates[4][3] = {
    {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};

// The length of a Layer III frame of the fixture (the only layer the fixtures make frames of).
std::size_t FrameLength(const MpegFixture& fixture) {
  bool mpeg1 = fixture.version_bits == 3;
  int kbits =
      mpeg1 ? kMpeg1Layer3BitRates[fixture.bit_rate_index] : kLowBitRates[fixture.bit_rate_index];
  int rate = kSamplingRates[fixture.version_bits][fixture.sampling_index];
  // The factor is the samples per frame divided by 8: 1152 for MPEG-1, 576 for the others. At 128
  // kbit/s and 44100 Hz this is 18432000 / 44100, cut to 417 bytes. Rounding down matches
  // `Header`, which leaves the padding bit clear.
  return static_cast<std::size_t>((mpeg1 ? 144 : 72) * kbits * 1000 / rate);
}

void AppendLittleEndian32(Bytes& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutChunk(Bytes& out, const std::string& id, const Bytes& data) {
  out.insert(out.end(), id.begin(), id.end());
  AppendLittleEndian32(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  // Chunks start at even offsets, so odd data gets a zero byte after it. The size field does not
  // count that byte: 11 bytes of data are recorded as 11 but take up 12.
  if (data.size() % 2 != 0) out.push_back(0);
}

void AppendLittleEndian16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

Bytes WavFormatChunk(const WavFixture& fixture) {
  Bytes format;
  // Bytes for one sample of every channel: 2 channels of 16 bits give 4. At 44100 Hz the byte rate
  // is then 176400.
  std::uint16_t block_align =
      static_cast<std::uint16_t>(fixture.channels * fixture.bits_per_sample / 8);
  AppendLittleEndian16(format, fixture.format_tag);
  AppendLittleEndian16(format, fixture.channels);
  AppendLittleEndian32(format, fixture.sampling_rate);
  AppendLittleEndian32(format, fixture.sampling_rate * block_align);
  AppendLittleEndian16(format, block_align);
  AppendLittleEndian16(format, fixture.bits_per_sample);
  // The extensible format adds its own size field and 22 bytes: 2 for valid bits, 4 for speakers,
  // 2 for the format code and 14 for the tail. The chunk grows from 16 to 40 bytes.
  if (fixture.format_tag == 0xFFFE) {
    AppendLittleEndian16(format, 22);                                 // the extension's size
    AppendLittleEndian16(format, fixture.bits_per_sample);            // valid bits
    AppendLittleEndian32(format, fixture.channels == 1 ? 0x4 : 0x3);  // the speakers
    // KSDATAFORMAT_SUBTYPE_PCM or _IEEE_FLOAT: the format code, then a fixed tail.
    AppendLittleEndian16(format, fixture.float_sub_format ? 3 : 1);
    Bytes tail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                  0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    format.insert(format.end(), tail.begin(), tail.end());
  }
  return format;
}

}  // namespace

Bytes WavFixture::Build() const {
  Bytes data;
  for (std::int16_t sample : samples)
    AppendLittleEndian16(data, static_cast<std::uint16_t>(sample));
  // Extra bytes after the last sample let the data end in the middle of one.
  data.insert(data.end(), odd_bytes, 0x11);
  Bytes chunks;
  if (list_chunk_first) PutChunk(chunks, "LIST", ToBytes("INFO editor"));
  // This condition and the one after the format chunk exclude each other, so the data is written
  // at most once.
  if (data_before_format && !no_data) PutChunk(chunks, "data", data);
  if (!no_format) PutChunk(chunks, "fmt ", WavFormatChunk(*this));
  if (!data_before_format && !no_data) PutChunk(chunks, "data", data);
  Bytes out = ToBytes("RIFF");
  // The size covers "WAVE" and the chunks, and is set before the cut below. A shortened file
  // therefore still claims its full length.
  AppendLittleEndian32(out, static_cast<std::uint32_t>(4 + chunks.size()));
  Bytes wave = ToBytes("WAVE");
  out.insert(out.end(), wave.begin(), wave.end());
  out.insert(out.end(), chunks.begin(), chunks.end());
  // The minimum keeps the subtraction from wrapping below zero; a cut longer than the file leaves
  // it empty.
  out.resize(out.size() - std::min(cut, out.size()));
  return out;
}

Bytes PcxFixture::Build() const {
  Bytes out(128, 0);
  out[0] = 0x0A;
  out[1] = version;
  out[2] = encoding;
  out[3] = bits_per_pixel;
  // PCX stores the last column and row, not the size: a width of 320 is written as 319. The first
  // column and row stay 0 from the zeroed header.
  PutLittleEndian16(out, 8, static_cast<std::uint16_t>(width - 1));
  PutLittleEndian16(out, 10, static_cast<std::uint16_t>(height - 1));
  out[65] = planes;
  PutLittleEndian16(out, 66, bytes_per_line);
  for (std::uint16_t y = 0; y < height; ++y) {
    for (std::uint8_t plane = 0; plane < planes; ++plane) {
      // Starts zeroed, so bytes beyond `width` remain as padding when the line is longer. When it
      // is shorter, the pixels that do not fit are dropped.
      Bytes line(bytes_per_line, 0);
      for (std::uint16_t x = 0; x < std::min(width, bytes_per_line); ++x) {
        // Runs and single bytes, some of them above 0xC0.
        line[x] = static_cast<std::uint8_t>((x / 3) * 0x51 + y + plane + pixel_seed);
      }
      EncodeLine(out, line);
    }
  }
  if (palette) {
    // The marker byte and 256 colours of three bytes make up the last 769 bytes of the file, which
    // is where a reader looks for them.
    out.push_back(0x0C);
    for (int i = 0; i < 768; ++i) out.push_back(static_cast<std::uint8_t>(i * 7 + palette_shift));
  }
  return out;
}

Bytes MpegFixture::Header() const {
  // The last bit set means that no checksum follows. Version bits 3 and layer bits 1, MPEG-1 Layer
  // III, give 0xFB as the second byte.
  return {0xFF, static_cast<std::uint8_t>(0xE0 | version_bits << 3 | layer_bits << 1 | 1),
          static_cast<std::uint8_t>(bit_rate_index << 4 | sampling_index << 2),
          static_cast<std::uint8_t>(channel_bits << 6)};
}

Bytes MpegFixture::Build() const {
  Bytes frame = Header();
  frame.resize(FrameLength(*this), 0);
  Bytes out;
  for (int i = 0; i < frames; ++i) out.insert(out.end(), frame.begin(), frame.end());
  return out;
}

Bytes Joined(const Bytes& first, const Bytes& second) {
  Bytes out = first;
  out.insert(out.end(), second.begin(), second.end());
  return out;
}

Bytes InfoFrame(const MpegFixture& fixture, const std::string& tag) {
  Bytes frame = fixture.Header();
  frame.resize(FrameLength(fixture), 0);
  bool mono = fixture.channel_bits == 3;
  // The tag goes after the 4-byte header and the side information, whose size depends on version
  // and channels: offset 36 for MPEG-1 stereo, 21 for MPEG-1 mono. The copy does not enlarge the
  // frame, so the tag must fit in it.
  std::size_t side_info = fixture.version_bits == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
  std::copy(tag.begin(), tag.end(), frame.begin() + 4 + static_cast<std::ptrdiff_t>(side_info));
  return frame;
}

// The size field is zero, so these ten bytes are the complete tag and audio may follow at once.
Bytes Id3v2Header() { return {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0}; }

// An ID3v1 tag is exactly 128 bytes and belongs at the very end of a file.
Bytes Id3v1Tag() {
  Bytes tag(128, 0);
  tag[0] = 'T';
  tag[1] = 'A';
  tag[2] = 'G';
  return tag;
}

Bytes ApeFooter() {
  Bytes footer(32, 0);
  std::string preamble = "APETAGEX";
  std::copy(preamble.begin(), preamble.end(), footer.begin());
  return footer;
}

std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace tarvik::testing
