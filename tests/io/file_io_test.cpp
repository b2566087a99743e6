#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <optional>
#include <thread>

#include "io/copier.h"
#include "io/entries.h"
#include "io/fault_injection.h"
#include "io/file.h"
#include "io/folder.h"
#include "io/path_text.h"
#include "io/sequential_reader.h"
#include "support/fixtures.h"

namespace tarvik {
namespace {

using testing::Bytes;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

Bytes Counting(std::size_t length) {
  Bytes bytes(length);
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
  std::uint64_t length = 2 * kCopyBlockSize + 50;
  ASSERT_TRUE(CopyRange(*in, 70, *out, length, [&](std::uint64_t n) { reported.push_back(n); }));
  ASSERT_TRUE(out->Close());

  EXPECT_EQ(ReadBytes(dir / "out"), Bytes(source.begin() + 70, source.begin() + 70 + length));
  ASSERT_FALSE(reported.empty());
  EXPECT_EQ(reported.back(), length);
  EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
}

TEST(CopyRange, FailsWhenTheSourceEndsEarly) {
  TempDir dir;
  WriteBytes(dir / "in", Counting(10));
  auto in = File::OpenForReading(dir / "in");
  auto out = File::Create(dir / "out");
  Status copied = CopyRange(*in, 4, *out, 7);
  ASSERT_FALSE(copied);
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
  SequentialReader reader(*file, 64);
  Bytes first(300), second(700), more(1);
  ASSERT_TRUE(reader.ReadExact(first));
  ASSERT_TRUE(reader.ReadExact(second));
  first.insert(first.end(), second.begin(), second.end());
  EXPECT_EQ(first, source);
  EXPECT_FALSE(reader.ReadExact(more));
}

// The table of a master data file is read in sequence while other threads read its data
// through the same open file, each at its own offsets: none of them disturbs another's reads.
TEST(SequentialReader, ReadsEveryByteWhileOtherThreadsReadTheSameOpenFile) {
  TempDir dir;
  constexpr std::size_t kLength = 4 << 20;
  constexpr std::size_t kPiece = 21;
  Bytes source = Counting(kLength);
  WriteBytes(dir / "in", source);
  auto file = File::OpenForReading(dir / "in");
  ASSERT_TRUE(file.ok());
  std::atomic<bool> done = false;
  std::atomic<int> wrong_pieces = 0;
  std::vector<std::thread> readers;
  for (std::size_t thread = 0; thread < 4; ++thread) {
    readers.emplace_back([&, thread] {
      Bytes piece(kPiece * (thread + 1));
      for (std::size_t offset = thread * 4099; !done; offset = (offset + 65537) % kLength) {
        offset = std::min(offset, kLength - piece.size());
        if (!file->ReadExactAt(offset, piece) ||
            !std::equal(piece.begin(), piece.end(), source.begin() + offset)) {
          ++wrong_pieces;
        }
      }
    });
  }
  SequentialReader reader(*file, 4096);
  Bytes read(kPiece);
  std::size_t offset = 0;
  for (; offset + kPiece <= kLength; offset += kPiece) {
    if (!reader.ReadExact(read) || !std::equal(read.begin(), read.end(), source.begin() + offset)) {
      break;
    }
  }
  done = true;
  for (std::thread& thread : readers) thread.join();
  EXPECT_EQ(offset, kLength - kLength % kPiece) << "the sequential read went wrong here";
  EXPECT_EQ(wrong_pieces, 0);
}

// A file opened for overwriting, written through a copier and cut behind the new bytes.
struct OverwriteCase {
  std::string name;
  std::optional<std::size_t> old_length;  // none: no file stood there
  std::size_t new_length;
  int failing_write = 0;                 // the copy's block whose write fails (1-based), 0 for none
  std::size_t kept_length = new_length;  // of the new bytes, what the file holds afterwards
};

class Overwrite : public ::testing::TestWithParam<OverwriteCase> {};

TEST_P(Overwrite, TheFileHoldsOnlyTheBytesWrittenIntoIt) {
  const OverwriteCase& row = GetParam();
  TempDir dir;
  Bytes source = Counting(row.new_length);
  WriteBytes(dir / "in", source);
  if (row.old_length) WriteBytes(dir / "out", Bytes(*row.old_length, 0xEE));
  auto in = File::OpenForReading(dir / "in");
  ASSERT_TRUE(in.ok());
  auto out = File::OpenForOverwrite(dir / "out");
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(out->LengthWhenOpened(), row.old_length.value_or(0));

  testing::FailOperations plan({{FileOp::kWrite, row.failing_write}});
  Status copied;
  {
    ScopedFaultPlan installed(plan);
    copied = Copier().Copy(*in, 0, *out, row.new_length);
  }
  EXPECT_EQ(copied.ok(), row.failing_write == 0);
  ASSERT_TRUE(out->CutBehindPosition());
  ASSERT_TRUE(out->Close());
  EXPECT_EQ(ReadBytes(dir / "out"),
            Bytes(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(row.kept_length)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Overwrite,
    ::testing::Values(OverwriteCase{"NoFileStoodThere", std::nullopt, 2 * kCopyBlockSize + 5},
                      OverwriteCase{"OverALongerFile", 2 * kCopyBlockSize + 9, 100},
                      OverwriteCase{"OverAShorterFile", 10, kCopyBlockSize + 3},
                      OverwriteCase{"OverAFileOfTheSameLength", 5000, 5000},
                      OverwriteCase{"NothingOverAFile", 300, 0},
                      OverwriteCase{"OverAnEmptyFile", 0, 70},
                      OverwriteCase{"FailingInTheSecondBlock", 3 * kCopyBlockSize,
                                    2 * kCopyBlockSize + 7, 2, kCopyBlockSize},
                      OverwriteCase{"FailingBeforeTheFirstByte", 3 * kCopyBlockSize,
                                    2 * kCopyBlockSize, 1, 0}),
    [](const auto& info) { return info.param.name; });

TEST(Overwrite, AFailedCutIsReportedWithItsCause) {
  TempDir dir;
  WriteBytes(dir / "out", Counting(50));
  auto out = File::OpenForOverwrite(dir / "out");
  ASSERT_TRUE(out.ok() && out->WriteAll(Bytes{1, 2, 3}));
  testing::FailOperations plan({{FileOp::kTruncate, 1}});
  ScopedFaultPlan installed(plan);
  Status cut = out->CutBehindPosition();
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().path, (dir / "out").string());
  EXPECT_NE(cut.error().reason.find("truncate failed"), std::string::npos);
}

// A copy reads its source at the offsets it is given: a sequential reader of the same open
// file goes on where it stood, after copies of one block, of several and of a small piece, on
// either way of copying.
TEST(Copier, LeavesASequentialReaderOfItsSourceAlone) {
  TempDir dir;
  Bytes source = Counting(2 * kCopyBlockSize + 300);
  WriteBytes(dir / "in", source);
  auto in = File::OpenForReading(dir / "in");
  ASSERT_TRUE(in.ok());
  SequentialReader reader(*in, 16);
  Bytes head(7);
  ASSERT_TRUE(reader.ReadExact(head));
  for (Copier::SmallBlocks small_blocks :
       {Copier::SmallBlocks::kByTheKernel, Copier::SmallBlocks::kFromOneRead,
        Copier::SmallBlocks::kGathered}) {
    SCOPED_TRACE(static_cast<int>(small_blocks));
    Copier copier(small_blocks);
    auto out = File::Create(dir / "out");
    ASSERT_TRUE(out.ok());
    ASSERT_TRUE(copier.Copy(*in, 100, *out, kCopyBlockSize + 50));
    ASSERT_TRUE(copier.Copy(*in, 3, *out, 20));
    ASSERT_TRUE(copier.Flush());
    ASSERT_TRUE(out->Close());
    Bytes expected(source.begin() + 100, source.begin() + 100 + kCopyBlockSize + 50);
    expected.insert(expected.end(), source.begin() + 3, source.begin() + 23);
    EXPECT_EQ(ReadBytes(dir / "out"), expected);
  }
  Bytes next(50);
  ASSERT_TRUE(reader.ReadExact(next));
  EXPECT_EQ(next, Bytes(source.begin() + 7, source.begin() + 57));
}

// Gathered small copies reach their file in the order they were made: across a full buffer,
// around a large block between them, and up to a copy that fails because its source ends early.
TEST(Copier, WritesGatheredCopiesInTheirOrder) {
  TempDir dir;
  Bytes source = Counting(2 * kCopyBlockSize);
  WriteBytes(dir / "in", source);
  auto in = File::OpenForReading(dir / "in");
  auto out = File::Create(dir / "out");
  ASSERT_TRUE(in.ok() && out.ok());
  Copier copier(Copier::SmallBlocks::kGathered);
  Bytes expected;
  auto copy = [&](std::uint64_t offset, std::uint64_t length) {
    auto begin = source.begin() + static_cast<std::ptrdiff_t>(offset);
    auto end =
        source.begin() + static_cast<std::ptrdiff_t>(std::min(offset + length, source.size()));
    expected.insert(expected.end(), begin, end);
    return copier.Copy(*in, offset, *out, length);
  };
  for (std::uint64_t piece = 0; piece < 20; ++piece) {  // 20 pieces of 60,000 bytes: 1.1 MiB
    ASSERT_TRUE(copy(piece * 1000, 60000));
  }
  ASSERT_TRUE(copy(17, kCopyBlockSize + 5));  // a large block goes by the kernel's copy
  ASSERT_TRUE(copy(5, 3));
  EXPECT_FALSE(copy(source.size() - 8, 20));  // ends early: the 8 bytes it found are written
  ASSERT_TRUE(copier.Flush());
  ASSERT_TRUE(out->Close());
  EXPECT_EQ(ReadBytes(dir / "out"), expected);
}

// Only the bytes of one file are gathered at a time: a small copy to another file first writes
// what was gathered for the one before, so each file holds exactly its own bytes.
TEST(Copier, GathersTheBytesOfOneFileAtATime) {
  TempDir dir;
  Bytes source = Counting(100);
  WriteBytes(dir / "in", source);
  auto in = File::OpenForReading(dir / "in");
  auto first = File::Create(dir / "first");
  auto second = File::Create(dir / "second");
  ASSERT_TRUE(in.ok() && first.ok() && second.ok());
  Copier copier(Copier::SmallBlocks::kGathered);
  ASSERT_TRUE(copier.Copy(*in, 0, *first, 10));
  ASSERT_TRUE(copier.Copy(*in, 50, *second, 20));
  ASSERT_TRUE(copier.Flush());
  ASSERT_TRUE(first->Close());
  ASSERT_TRUE(second->Close());
  EXPECT_EQ(ReadBytes(dir / "first"), Bytes(source.begin(), source.begin() + 10));
  EXPECT_EQ(ReadBytes(dir / "second"), Bytes(source.begin() + 50, source.begin() + 70));
}

// Small gathered copies are written in one piece: the file holds none of their bytes until
// Flush, then every one of them, on every platform.
TEST(Copier, HoldsGatheredCopiesBackUntilFlush) {
  TempDir dir;
  Bytes source = Counting(5000);
  WriteBytes(dir / "in", source);
  auto in = File::OpenForReading(dir / "in");
  auto out = File::Create(dir / "out");
  ASSERT_TRUE(in.ok() && out.ok());
  Copier copier(Copier::SmallBlocks::kGathered);
  ASSERT_TRUE(copier.Copy(*in, 100, *out, 900));
  ASSERT_TRUE(copier.Copy(*in, 0, *out, 50));
  auto held = out->Length();
  ASSERT_TRUE(held.ok());
  EXPECT_EQ(*held, 0u);
  ASSERT_TRUE(copier.Flush());
  ASSERT_TRUE(out->Close());
  Bytes expected(source.begin() + 100, source.begin() + 1000);
  expected.insert(expected.end(), source.begin(), source.begin() + 50);
  EXPECT_EQ(ReadBytes(dir / "out"), expected);
}

// A folder on a file system held in memory is told apart from one elsewhere: an overlay, though
// its layers lie in memory, keeps a disk's bookkeeping, and a folder that is not there is not
// held in memory.
TEST(Folder, TellsWhetherItLiesInMemory) {
  TempDir dir;
  testing::OwnTmpfs layers(dir / "layers");
  if (!layers.mounted()) GTEST_SKIP() << "no file system can be mounted here";
  for (const char* layer : {"lower", "upper", "work"}) fs::create_directory(dir / "layers" / layer);
  struct Case {
    const char* type;
    std::string options;
    bool in_memory;
  };
  const fs::path layer = dir / "layers";
  const Case cases[] = {
      {"tmpfs", "size=1m", true},
      {"ramfs", "", true},
      {"overlay",
       "lowerdir=" + (layer / "lower").string() + ",upperdir=" + (layer / "upper").string() +
           ",workdir=" + (layer / "work").string(),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    testing::OwnMount mount(dir / c.type, c.type, c.options);
    if (!mount.mounted()) continue;  // a kind this system cannot mount
    auto folder = Folder::Hold((dir / c.type).string());
    ASSERT_TRUE(folder.ok()) << folder.error().Describe();
    EXPECT_EQ(folder->InMemory(), c.in_memory);
  }
  EXPECT_FALSE(Folder::Absent((dir / "nowhere").string()).InMemory());
}

// Copies between two file systems, where the kernel's copy call refuses, go through the buffer:
// every copy of the command, in several blocks and at any offset, comes out byte for byte, in
// each way of copying small blocks.
TEST(Copier, CopiesBetweenTwoFileSystemsThroughItsBuffer) {
  TempDir dir;
  testing::OwnTmpfs other(dir / "other");
  if (!other.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  Bytes source = Counting(3 * kCopyBlockSize + 123);
  WriteBytes(dir / "in", source);
  auto in = File::OpenForReading(dir / "in");
  ASSERT_TRUE(in.ok());
  struct Piece {
    std::uint64_t offset;
    std::uint64_t length;
  };
  for (Copier::SmallBlocks small_blocks :
       {Copier::SmallBlocks::kByTheKernel, Copier::SmallBlocks::kFromOneRead,
        Copier::SmallBlocks::kGathered}) {
    SCOPED_TRACE(static_cast<int>(small_blocks));
    Copier copier(small_blocks);
    for (Piece piece : {Piece{0, 10}, Piece{70, 2 * kCopyBlockSize + 50}, Piece{20, 30},
                        Piece{kCopyBlockSize - 3, kCopyBlockSize}, Piece{5, 0}}) {
      SCOPED_TRACE(piece.offset);
      auto out = File::Create(dir / "other" / "out");
      ASSERT_TRUE(out.ok());
      ASSERT_TRUE(copier.Copy(*in, piece.offset, *out, piece.length));
      ASSERT_TRUE(copier.Flush());
      ASSERT_TRUE(out->Close());
      auto begin = source.begin() + static_cast<std::ptrdiff_t>(piece.offset);
      EXPECT_EQ(ReadBytes(dir / "other" / "out"),
                Bytes(begin, begin + static_cast<std::ptrdiff_t>(piece.length)));
    }
    // A source that ends early is still found out on this way.
    auto out = File::Create(dir / "other" / "short");
    ASSERT_TRUE(out.ok());
    Status copied = copier.Copy(*in, source.size() - 4, *out, 10);
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().path, (dir / "in").string());
    ASSERT_TRUE(copier.Flush());
  }
}

TEST(FaultInjection, FailsTheChosenCallAsAnInputOutputError) {
  TempDir dir;
  WriteBytes(dir / "in", Counting(10));
  FailAtCall plan(2);
  ScopedFaultPlan installed(plan);
  auto file = File::OpenForReading(dir / "in");  // call 1
  ASSERT_TRUE(file.ok());
  Bytes buffer(4);
  Status read = file->ReadExactAt(0, buffer);  // call 2 fails
  ASSERT_FALSE(read);
  EXPECT_NE(read.error().reason.find(testing::kReasonInputOutput), std::string::npos);
  EXPECT_TRUE(file->ReadExactAt(0, buffer));  // once only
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
  EXPECT_EQ(*ListDirectory(dir.path()), std::vector<std::string>{folder});
  EXPECT_EQ(*ListDirectory(dir.path() / PathFromText(folder)), std::vector<std::string>{file});
  EXPECT_EQ(TextOfPath(path.filename()), file);
  EXPECT_EQ(StatEntry(path)->length, 1u);
}

}  // namespace
}  // namespace tarvik
