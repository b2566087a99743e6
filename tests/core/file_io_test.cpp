/*
 * Checks the file layer on real files in a temporary folder: copying a range, opening, creating,
 * buffered reading and names beyond ASCII. Contents mostly come from Counting, whose pattern shows
 * up misplaced bytes. One test installs a fault plan that makes a chosen file call fail, to show
 * how such an error reaches the caller.
 */
#include "core/file_io.h"

#include <gtest/gtest.h>

#include <numeric>

#include "core/fault_injection.h"
#include "support/fixtures.h"

namespace tarvik {
namespace {

using testing::Bytes;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

Bytes Counting(std::size_t length) {
  Bytes bytes(length);
  // i * 7 alone would repeat after 256 bytes, so i / 251 shifts the pattern: byte 0 is 0, but byte
  // 256 is 1792 + 1, which is 1 modulo 256. A block copied from the wrong place is then likely to
  // differ.
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

TEST(CopyRange, CopiesTheRangeInBlocksAndReportsEachBlock) {
  TempDir dir;
  Bytes source = Counting(3 * kCopyBlockSize + 123);
  WriteBytes(dir / "in", source);
  auto in = File::OpenForReading(dir / "in");
  auto out = File::Create(dir / "out");
  ASSERT_TRUE(in.ok() && out.ok());

  std::vector<std::uint64_t> reported;
  // Starting at 70, this range ends inside the source and is no whole number of blocks, so a copy
  // that ignored the start or ran on to the end would be noticed.
  std::uint64_t length = 2 * kCopyBlockSize + 50;
  ASSERT_TRUE(CopyRange(*in, 70, *out, length, [&](std::uint64_t n) { reported.push_back(n); }));
  ASSERT_TRUE(out->Close());

  EXPECT_EQ(ReadBytes(dir / "out"), Bytes(source.begin() + 70, source.begin() + 70 + length));
  ASSERT_FALSE(reported.empty());
  // The callback gets the running total, not the size of the block, so the last value equals the
  // whole length.
  EXPECT_EQ(reported.back(), length);
  EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
}

TEST(CopyRange, FailsWhenTheSourceEndsEarly) {
  TempDir dir;
  WriteBytes(dir / "in", Counting(10));
  auto in = File::OpenForReading(dir / "in");
  auto out = File::Create(dir / "out");
  // Six bytes are left behind offset 4, one fewer than asked for.
  Status copied = CopyRange(*in, 4, *out, 7);
  ASSERT_FALSE(copied);
  // The error names the source, not the output, so the user learns which file is too short.
  EXPECT_EQ(copied.error().path, (dir / "in").string());
}

TEST(File, OpeningForReadingNeverCreatesAndRefusesADirectory) {
  TempDir dir;
  auto missing = File::OpenForReading(dir / "missing");
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().reason.find(testing::kReasonNoSuchFile), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "missing"));
  EXPECT_FALSE(File::OpenForReading(dir.path()).ok());
}

TEST(File, CreateReplacesTheOldContentWhole) {
  TempDir dir;
  // Longer than the new content, so bytes left over from the old file would show.
  WriteBytes(dir / "f", Counting(100));
  auto file = File::Create(dir / "f");
  ASSERT_TRUE(file.ok());
  ASSERT_TRUE(file->WriteAll(Bytes{1, 2, 3}));
  ASSERT_TRUE(file->Close());
  EXPECT_EQ(ReadBytes(dir / "f"), (Bytes{1, 2, 3}));
}

TEST(SequentialReader, ReadsAcrossItsBufferAndFailsAtTheEnd) {
  TempDir dir;
  Bytes source = Counting(1000);
  WriteBytes(dir / "in", source);
  auto file = File::OpenForReading(dir / "in");
  // The buffer is smaller than either read, and 300 = 4 * 64 + 44 does not end on a buffer
  // boundary.
  SequentialReader reader(*file, 64);
  Bytes first(300), second(700), more(1);
  ASSERT_TRUE(reader.ReadExact(first));
  ASSERT_TRUE(reader.ReadExact(second));
  first.insert(first.end(), second.begin(), second.end());
  EXPECT_EQ(first, source);
  EXPECT_FALSE(reader.ReadExact(more));
}

TEST(FaultInjection, FailsTheChosenCallAsAnInputOutputError) {
  TempDir dir;
  WriteBytes(dir / "in", Counting(10));
  // Made after the input is written, so the count starts with the opening below.
  FailAtCall plan(2);
  ScopedFaultPlan installed(plan);
  auto file = File::OpenForReading(dir / "in");  // call 1
  ASSERT_TRUE(file.ok());
  Bytes buffer(4);
  Status read = file->ReadExact(buffer);  // call 2 fails
  ASSERT_FALSE(read);
  EXPECT_NE(read.error().reason.find(testing::kReasonInputOutput), std::string::npos);
  EXPECT_TRUE(file->ReadExact(buffer));  // once only
  // The failed call counts too.
  EXPECT_EQ(plan.calls(), 3u);
}

TEST(PathFromText, NamesInAnyScriptGoThereAndComeBackAsTheSameText) {
  TempDir dir;
  const std::string folder = "J\xC3\xB6rg \xE6\xB8\xB8\xE6\x88\x8F";  // Jörg 游戏
  const std::string file = "K\xC3\xB6nigin.JAS";
  ASSERT_TRUE(MakeDirectory(dir.path() / PathFromText(folder)));
  fs::path path = dir.path() / PathFromText(folder) / PathFromText(file);
  auto created = File::Create(path);
  ASSERT_TRUE(created.ok());
  ASSERT_TRUE(created->WriteAll(Bytes{7}));
  ASSERT_TRUE(created->Close());
  // Names must come back as the same UTF-8 bytes that went into PathFromText.
  EXPECT_EQ(*ListDirectory(dir.path()), std::vector<std::string>{folder});
  EXPECT_EQ(*ListDirectory(dir.path() / PathFromText(folder)), std::vector<std::string>{file});
  EXPECT_EQ(TextOfPath(path.filename()), file);
  EXPECT_EQ(StatEntry(path)->length, 1u);
}

}  // namespace
}  // namespace tarvik
