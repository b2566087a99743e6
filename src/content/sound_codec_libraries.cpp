// The sound codec of the builds that have Debian's libmpg123 and libmp3lame. The libraries are
// loaded when a sound is first converted, not when the program starts: a program that converts
// no sound starts as it did without them, and one that cannot load them says so when asked to.

#include <dlfcn.h>
#include <lame/lame.h>
#include <mpg123.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <memory>
#include <string>

#include "content/sound_codec.h"

namespace tarvik {
namespace {

// The decoder is chosen by name, not by the processor: the samples of one sound must come out
// the same on every machine, since a WAV equal to its record's decode keeps the record's bytes.
constexpr const char* kDecoder = "generic";

constexpr std::size_t kDecodeBlock = 1 << 16;  // bytes of samples read at a time
constexpr std::size_t kEncodeBlock = 1 << 14;  // samples of each channel encoded at a time
constexpr int kLameQuality = 2;                // 0 best to 9 fastest; 2 is lame's "high quality"

// A function of a library loaded at run time, by its declaration in the library's header.
#define TARVIK_LIBRARY_FUNCTION(name) decltype(&::name) name = nullptr

struct Mpg123 {
  TARVIK_LIBRARY_FUNCTION(mpg123_init);
  TARVIK_LIBRARY_FUNCTION(mpg123_new);
  TARVIK_LIBRARY_FUNCTION(mpg123_delete);
  TARVIK_LIBRARY_FUNCTION(mpg123_param);
  TARVIK_LIBRARY_FUNCTION(mpg123_format_none);
  TARVIK_LIBRARY_FUNCTION(mpg123_format);
  TARVIK_LIBRARY_FUNCTION(mpg123_rates);
  TARVIK_LIBRARY_FUNCTION(mpg123_open_feed);
  TARVIK_LIBRARY_FUNCTION(mpg123_feed);
  TARVIK_LIBRARY_FUNCTION(mpg123_read);
  TARVIK_LIBRARY_FUNCTION(mpg123_getformat);
  TARVIK_LIBRARY_FUNCTION(mpg123_strerror);
  std::string problem;  // why the library could not be loaded; empty where it was
};

struct Lame {
  TARVIK_LIBRARY_FUNCTION(lame_init);
  TARVIK_LIBRARY_FUNCTION(lame_close);
  TARVIK_LIBRARY_FUNCTION(lame_set_errorf);
  TARVIK_LIBRARY_FUNCTION(lame_set_debugf);
  TARVIK_LIBRARY_FUNCTION(lame_set_msgf);
  TARVIK_LIBRARY_FUNCTION(lame_set_num_channels);
  TARVIK_LIBRARY_FUNCTION(lame_set_in_samplerate);
  TARVIK_LIBRARY_FUNCTION(lame_set_out_samplerate);
  TARVIK_LIBRARY_FUNCTION(lame_set_mode);
  TARVIK_LIBRARY_FUNCTION(lame_set_VBR);
  TARVIK_LIBRARY_FUNCTION(lame_set_brate);
  TARVIK_LIBRARY_FUNCTION(lame_set_error_protection);
  TARVIK_LIBRARY_FUNCTION(lame_set_copyright);
  TARVIK_LIBRARY_FUNCTION(lame_set_original);
  TARVIK_LIBRARY_FUNCTION(lame_set_bWriteVbrTag);
  TARVIK_LIBRARY_FUNCTION(lame_set_write_id3tag_automatic);
  TARVIK_LIBRARY_FUNCTION(lame_set_quality);
  TARVIK_LIBRARY_FUNCTION(lame_init_params);
  TARVIK_LIBRARY_FUNCTION(lame_encode_buffer);
  TARVIK_LIBRARY_FUNCTION(lame_encode_flush);
  std::string problem;
};

#undef TARVIK_LIBRARY_FUNCTION

// The libraries by the names of their Debian packages' shared objects (libmpg123-0, libmp3lame0).
constexpr const char* kMpg123Library = "libmpg123.so.0";
constexpr const char* kLameLibrary = "libmp3lame.so.0";

// Opens `library` and finds each function of `functions` (name and where its address goes);
// the problem, empty where every one was found. The library stays loaded for the program's life.
template <std::size_t N>
std::string LoadLibrary(const char* library,
                        const std::array<std::pair<const char*, void**>, N>& functions) {
  void* handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return std::string(::dlerror());
  for (const auto& [name, address] : functions) {
    *address = ::dlsym(handle, name);
    if (*address == nullptr) return std::string(library) + " lacks " + name;
  }
  return {};
}

// The address of a function pointer as dlsym fills it.
template <class Function>
std::pair<const char*, void**> Entry(const char* name, Function& function) {
  return {name, reinterpret_cast<void**>(&function)};
}

// The decoder's library, loaded once (its own set-up too, a no-op in libmpg123 1.27 and later).
const Mpg123& Mpg123Library() {
  static const Mpg123 library = [] {
    Mpg123 loaded;
    loaded.problem = LoadLibrary<12>(
        kMpg123Library,
        {{Entry("mpg123_init", loaded.mpg123_init), Entry("mpg123_new", loaded.mpg123_new),
          Entry("mpg123_delete", loaded.mpg123_delete), Entry("mpg123_param", loaded.mpg123_param),
          Entry("mpg123_format_none", loaded.mpg123_format_none),
          Entry("mpg123_format", loaded.mpg123_format), Entry("mpg123_rates", loaded.mpg123_rates),
          Entry("mpg123_open_feed", loaded.mpg123_open_feed),
          Entry("mpg123_feed", loaded.mpg123_feed), Entry("mpg123_read", loaded.mpg123_read),
          Entry("mpg123_getformat", loaded.mpg123_getformat),
          Entry("mpg123_strerror", loaded.mpg123_strerror)}});
    if (loaded.problem.empty() && loaded.mpg123_init() != MPG123_OK) {
      loaded.problem = "libmpg123 could not set itself up";
    }
    return loaded;
  }();
  return library;
}

const Lame& LameLibrary() {
  static const Lame library = [] {
    Lame loaded;
    loaded.problem = LoadLibrary<20>(
        kLameLibrary,
        {{Entry("lame_init", loaded.lame_init),
          Entry("lame_close", loaded.lame_close),
          Entry("lame_set_errorf", loaded.lame_set_errorf),
          Entry("lame_set_debugf", loaded.lame_set_debugf),
          Entry("lame_set_msgf", loaded.lame_set_msgf),
          Entry("lame_set_num_channels", loaded.lame_set_num_channels),
          Entry("lame_set_in_samplerate", loaded.lame_set_in_samplerate),
          Entry("lame_set_out_samplerate", loaded.lame_set_out_samplerate),
          Entry("lame_set_mode", loaded.lame_set_mode),
          Entry("lame_set_VBR", loaded.lame_set_VBR),
          Entry("lame_set_brate", loaded.lame_set_brate),
          Entry("lame_set_error_protection", loaded.lame_set_error_protection),
          Entry("lame_set_copyright", loaded.lame_set_copyright),
          Entry("lame_set_original", loaded.lame_set_original),
          Entry("lame_set_bWriteVbrTag", loaded.lame_set_bWriteVbrTag),
          Entry("lame_set_write_id3tag_automatic", loaded.lame_set_write_id3tag_automatic),
          Entry("lame_set_quality", loaded.lame_set_quality),
          Entry("lame_init_params", loaded.lame_init_params),
          Entry("lame_encode_buffer", loaded.lame_encode_buffer),
          Entry("lame_encode_flush", loaded.lame_encode_flush)}});
    return loaded;
  }();
  return library;
}

struct Mpg123Deleter {
  void operator()(mpg123_handle* handle) const { Mpg123Library().mpg123_delete(handle); }
};
using Decoder = std::unique_ptr<mpg123_handle, Mpg123Deleter>;

struct LameDeleter {
  void operator()(lame_global_flags* flags) const { LameLibrary().lame_close(flags); }
};
using Encoder = std::unique_ptr<lame_global_flags, LameDeleter>;

DecodedSound DecodeFailure(std::string problem) { return {false, std::move(problem), {}}; }

std::string DecoderProblem(mpg123_handle* handle) {
  return std::string("the MPEG audio decoder failed: ") + Mpg123Library().mpg123_strerror(handle);
}

// A decoder that puts out 16-bit samples at every rate and channel count the frames have, and
// prints nothing of its own.
Decoder OpenDecoder() {
  const Mpg123& mpg123 = Mpg123Library();
  int error = MPG123_OK;
  Decoder decoder(mpg123.mpg123_new(kDecoder, &error));
  if (!decoder) decoder.reset(mpg123.mpg123_new(nullptr, &error));
  if (!decoder) return nullptr;
  // Quiet; no waiting for the next frame to confirm one (the frames are given whole, a sound
  // may be one frame long); no resampling, no gapless trimming: every frame's samples as they are.
  mpg123.mpg123_param(decoder.get(), MPG123_FLAGS, MPG123_QUIET | MPG123_NO_READAHEAD, 0);
  mpg123.mpg123_format_none(decoder.get());
  const long* rates = nullptr;
  std::size_t rate_count = 0;
  mpg123.mpg123_rates(&rates, &rate_count);
  for (std::size_t i = 0; i < rate_count; ++i) {
    mpg123.mpg123_format(decoder.get(), rates[i], MPG123_MONO | MPG123_STEREO,
                         MPG123_ENC_SIGNED_16);
  }
  if (mpg123.mpg123_open_feed(decoder.get()) != MPG123_OK) return nullptr;
  return decoder;
}

void AppendSamples(const std::array<unsigned char, kDecodeBlock>& block, std::size_t bytes,
                   std::vector<std::int16_t>& samples) {
  std::size_t count = bytes / sizeof(std::int16_t);
  std::size_t at = samples.size();
  samples.resize(at + count);
  std::copy_n(block.data(), count * sizeof(std::int16_t),
              reinterpret_cast<unsigned char*>(samples.data() + at));
}

void Silent(const char*, va_list) {}

int LameMode(ChannelMode mode) {
  switch (mode) {
    case ChannelMode::kStereo:
      return STEREO;
    case ChannelMode::kJointStereo:
      return JOINT_STEREO;
    case ChannelMode::kDualChannel:
      return DUAL_CHANNEL;
    case ChannelMode::kMono:
      break;
  }
  return MONO;
}

// An encoder of `form` for samples of `pcm`'s rate and channels, set up; none when the library
// refuses the combination.
Encoder OpenEncoder(const Pcm& pcm, const FrameHeader& form) {
  const Lame& lame = LameLibrary();
  Encoder encoder(lame.lame_init());
  if (!encoder) return nullptr;
  lame_global_flags* flags = encoder.get();
  lame.lame_set_errorf(flags, Silent);
  lame.lame_set_debugf(flags, Silent);
  lame.lame_set_msgf(flags, Silent);
  bool mono = form.channel_mode == ChannelMode::kMono;
  lame.lame_set_num_channels(flags, mono ? 1 : 2);
  lame.lame_set_in_samplerate(flags, pcm.sampling_rate);
  lame.lame_set_out_samplerate(flags, form.sampling_rate);
  lame.lame_set_mode(flags, static_cast<MPEG_mode>(LameMode(form.channel_mode)));
  lame.lame_set_VBR(flags, vbr_off);
  lame.lame_set_brate(flags, form.bit_rate);
  lame.lame_set_error_protection(flags, form.crc ? 1 : 0);
  lame.lame_set_copyright(flags, form.copyright ? 1 : 0);
  lame.lame_set_original(flags, form.original ? 1 : 0);
  lame.lame_set_bWriteVbrTag(flags, 0);
  lame.lame_set_write_id3tag_automatic(flags, 0);
  lame.lame_set_quality(flags, kLameQuality);
  if (lame.lame_init_params(flags) < 0) return nullptr;
  return encoder;
}

// The samples of frames [from, from + count) of `pcm` as the encoder's one or two channels: a
// mono sound given to both where the form is stereo, a stereo one mixed where it is mono.
void SplitChannels(const Pcm& pcm, std::size_t from, std::size_t count, bool mono,
                   std::vector<short>& left, std::vector<short>& right) {
  left.resize(count);
  right.resize(mono ? 0 : count);
  auto channels = static_cast<std::size_t>(pcm.channels);
  for (std::size_t i = 0; i < count; ++i) {
    const std::int16_t* frame = pcm.samples.data() + (from + i) * channels;
    short first = frame[0];
    short second = channels == 2 ? frame[1] : frame[0];
    if (mono) {
      left[i] = static_cast<short>((first + second) / 2);
    } else {
      left[i] = first;
      right[i] = second;
    }
  }
}

EncodedSound EncoderFailure(int code) {
  return {false, "the MPEG audio encoder failed (code " + std::to_string(code) + ")", {}};
}

// Bytes enough for what the encoder puts out for `samples` samples, as lame.h reckons it.
std::size_t EncodedBound(std::size_t samples) { return samples + samples / 4 + 7200; }

}  // namespace

bool HasSoundCodec() { return true; }

DecodedSound DecodeMpeg(std::span<const std::uint8_t> frames) {
  const Mpg123& mpg123 = Mpg123Library();
  if (!mpg123.problem.empty()) {
    return DecodeFailure("the MPEG audio decoder cannot be loaded: " + mpg123.problem);
  }
  Decoder decoder = OpenDecoder();
  if (!decoder) return DecodeFailure("the MPEG audio decoder could not be set up");
  if (mpg123.mpg123_feed(decoder.get(), frames.data(), frames.size()) != MPG123_OK) {
    return DecodeFailure(DecoderProblem(decoder.get()));
  }
  DecodedSound sound{true, {}, {}};
  std::array<unsigned char, kDecodeBlock> block;
  for (;;) {
    std::size_t done = 0;
    int status = mpg123.mpg123_read(decoder.get(), block.data(), block.size(), &done);
    AppendSamples(block, done, sound.pcm.samples);
    if (status == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0, encoding = 0;
      mpg123.mpg123_getformat(decoder.get(), &rate, &channels, &encoding);
      bool first = sound.pcm.channels == 0;
      if (!first && (rate != sound.pcm.sampling_rate || channels != sound.pcm.channels)) {
        return DecodeFailure("the frames change their sampling rate or channels midway");
      }
      sound.pcm.sampling_rate = static_cast<int>(rate);
      sound.pcm.channels = channels;
    } else if (status == MPG123_NEED_MORE || status == MPG123_DONE) {
      break;
    } else if (status != MPG123_OK) {
      return DecodeFailure(DecoderProblem(decoder.get()));
    }
  }
  if (sound.pcm.channels == 0) return DecodeFailure("no MPEG audio frame to decode");
  return sound;
}

EncodedSound EncodeMpeg(const Pcm& pcm, const FrameHeader& form) {
  if (pcm.channels < 1 || pcm.channels > 2) {
    return {false, std::to_string(pcm.channels) + " channels; the encoder takes one or two", {}};
  }
  const Lame& lame = LameLibrary();
  if (!lame.problem.empty()) {
    return {false, "the MPEG audio encoder cannot be loaded: " + lame.problem, {}};
  }
  Encoder encoder = OpenEncoder(pcm, form);
  if (!encoder) {
    return {false,
            "the MPEG audio encoder cannot make frames of this form from " +
                std::to_string(pcm.sampling_rate) + " Hz",
            {}};
  }
  bool mono = form.channel_mode == ChannelMode::kMono;
  std::size_t total = pcm.samples.size() / static_cast<std::size_t>(pcm.channels);
  EncodedSound sound{true, {}, {}};
  std::vector<unsigned char> out(EncodedBound(kEncodeBlock));
  std::vector<short> left, right;
  for (std::size_t from = 0; from < total; from += kEncodeBlock) {
    std::size_t count = std::min(kEncodeBlock, total - from);
    SplitChannels(pcm, from, count, mono, left, right);
    int written =
        lame.lame_encode_buffer(encoder.get(), left.data(), mono ? nullptr : right.data(),
                                static_cast<int>(count), out.data(), static_cast<int>(out.size()));
    if (written < 0) return EncoderFailure(written);
    sound.frames.insert(sound.frames.end(), out.begin(), out.begin() + written);
  }
  int written = lame.lame_encode_flush(encoder.get(), out.data(), static_cast<int>(out.size()));
  if (written < 0) return EncoderFailure(written);
  sound.frames.insert(sound.frames.end(), out.begin(), out.begin() + written);
  return sound;
}

}  // namespace tarvik
