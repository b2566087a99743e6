#include "window/qt/qt_settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "settings/settings.h"
#include "support/fixtures.h"

namespace tarvik {
namespace {

using testing::FilesBelow;
using testing::ReadText;
using testing::TempDir;
using testing::ToBytes;
using testing::WriteBytes;
using Strings = std::vector<std::string>;

// Runs `work` in a child process, as another run of the tool would; true when it succeeded.
bool InOtherProcess(const std::function<bool()>& work) {
  pid_t child = ::fork();
  if (child == 0) ::_exit(work() ? 0 : 1);
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// Each test keeps its settings in a fresh folder in place of the user's configuration folder.
class QtSettingsStoreTest : public ::testing::Test {
 protected:
  QtSettingsStoreTest() {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(config.path().string()));
  }

  fs::path SettingsFile() const { return config / "Wendlemar" / "Tarvik.conf"; }

  TempDir config;
};

TEST_F(QtSettingsStoreTest, KeepsTheValuesInWendlemarTarvikConf) {
  QtSettingsStore store;
  for (const CheckBoxSetting& row : kCheckBoxSettings) StoreSetting(store, row.name, 1);
  StoreSetting(store, kSettingAttributesOption, 3);
  StoreMasterPath(store, "/home/me/games/QUEEN.1C");

  // Written at once, the spaces of the value names escaped.
  EXPECT_EQ(ReadText(SettingsFile()),
            "[General]\n"
            "Always%20on%20top=1\n"
            "Attributes%20option=3\n"
            "Backup=1\n"
            "Last%20directory=/home/me/games\n"
            "Last%20filename=QUEEN.1C\n"
            "Show%20progress%20per%20file=1\n"
            "Update%20existing%20master%20data%20file=1\n");
}

TEST_F(QtSettingsStoreTest, GivesBackExactlyWhatAnotherRunWrote) {
  struct Row {
    std::string_view name;
    std::string value;
  };
  const std::vector<Row> rows = {
      {kSettingLastDirectory, "/home/me/My Games, CD; \"old\" = #1 @home \\ ünï"},
      {kSettingLastFilename, "  QUEEN.1C  "},
      {kSettingAttributesOption, "@Variant(3)"},
      {kSettingShowProgress, "0"},
      {kSettingUpdateDataFile, "1"},
      {kSettingBackup, ""},
      {kSettingAlwaysOnTop, "[General]\nline two"},
  };
  ASSERT_TRUE(InOtherProcess([&rows] {
    QtSettingsStore writer;
    bool written = true;
    for (const Row& row : rows) written = writer.Write(row.name, row.value) && written;
    return written;
  }));

  QtSettingsStore reader;
  for (const Row& row : rows) EXPECT_EQ(reader.Read(row.name), row.value) << row.name;
}

TEST_F(QtSettingsStoreTest, EveryReadSeesTheLatestChangeOfAnotherRun) {
  QtSettingsStore store;
  StoreMasterPath(store, "/games/QUEEN.1");
  ASSERT_EQ(ReadMasterPath(store), "/games/QUEEN.1");

  ASSERT_TRUE(InOtherProcess([] {
    QtSettingsStore other;
    StoreMasterPath(other, "/home/me/other games/QUEEN.1C");
    return true;
  }));
  EXPECT_EQ(ReadMasterPath(store), "/home/me/other games/QUEEN.1C");

  ASSERT_TRUE(InOtherProcess([] { return QtSettingsStore().Delete(kSettingLastFilename); }));
  EXPECT_EQ(store.Read(kSettingLastFilename), std::nullopt);
  EXPECT_EQ(ReadMasterPath(store), std::nullopt);
}

TEST_F(QtSettingsStoreTest, DeleteSaysWhetherTheValueWasThere) {
  QtSettingsStore store;
  EXPECT_FALSE(store.Delete(kSettingBackup));
  ASSERT_TRUE(store.Write(kSettingBackup, "0"));
  EXPECT_TRUE(store.Delete(kSettingBackup));
  EXPECT_EQ(store.Read(kSettingBackup), std::nullopt);
  EXPECT_FALSE(store.Delete(kSettingBackup));
  EXPECT_EQ(ReadText(SettingsFile()).find("Backup"), std::string::npos);  // gone from the disk
}

TEST_F(QtSettingsStoreTest, HandEditedValuesThatDontFitGiveNothing) {
  fs::create_directory(config / "Wendlemar");
  WriteBytes(SettingsFile(), ToBytes("[General]\n"
                                     "Attributes%20option=7\n"
                                     "Backup=yes\n"
                                     "Always%20on%20top=2\n"
                                     "Show%20progress%20per%20file=1, 0\n"
                                     "Update%20existing%20master%20data%20file=40000\n"
                                     "Last%20directory=/games\n"));
  QtSettingsStore store;
  EXPECT_EQ(ReadAttributesOption(store), std::nullopt);
  EXPECT_EQ(ReadCheckState(store, kSettingBackup), std::nullopt);
  EXPECT_EQ(ReadCheckState(store, kSettingAlwaysOnTop), CheckState::kDimmed);
  EXPECT_EQ(store.Read(kSettingShowProgress), std::nullopt);  // a list, not one text
  EXPECT_EQ(ReadCheckState(store, kSettingUpdateDataFile), std::nullopt);
  EXPECT_EQ(ReadMasterPath(store), std::nullopt);  // "Last filename" is missing
}

// The settings folder taken by a file, and the settings file taken by a folder: nothing can be
// read or written, each access says so, and nothing on the disk changes.
TEST_F(QtSettingsStoreTest, AStoreThatCantBeUsedFailsEveryAccess) {
  for (const fs::path& blocker : {config / "Wendlemar", config / "Wendlemar" / "Tarvik.conf"}) {
    fs::remove_all(config / "Wendlemar");
    fs::create_directories(blocker);
    if (blocker.filename() == "Wendlemar") {
      fs::remove(blocker);
      WriteBytes(blocker, ToBytes("not a folder"));
    }
    const Strings before = FilesBelow(config.path());
    QtSettingsStore store;
    EXPECT_EQ(store.Read(kSettingBackup), std::nullopt) << blocker;
    EXPECT_FALSE(store.Write(kSettingBackup, "0")) << blocker;
    EXPECT_FALSE(store.Delete(kSettingBackup)) << blocker;
    StoreMasterPath(store, "/games/QUEEN.1C");
    EXPECT_EQ(FilesBelow(config.path()), before) << blocker;
    EXPECT_TRUE(fs::is_directory(blocker) || ReadText(blocker) == "not a folder") << blocker;
  }
}

// A settings file that is there but is no regular file: the store neither waits on it nor
// writes it, and keeps nothing. Each row places one in the settings folder of the test.
struct UnusableSettingsRow {
  std::string name;
  std::string file;  // below the settings folder
  // Makes the entry at `path`; `beside` is a folder for what it may need besides.
  std::function<bool(const fs::path& path, const fs::path& beside)> make;
};

void PrintTo(const UnusableSettingsRow& row, std::ostream* out) { *out << row.name; }

bool MakeFifo(const fs::path& path, const fs::path&) { return ::mkfifo(path.c_str(), 0644) == 0; }

// A link to a device node like the null device, made in the test's own folder.
bool MakeLinkToDevice(const fs::path& path, const fs::path& beside) {
  fs::path node = beside / "device";
  if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) return false;
  fs::create_symlink(node, path);
  return true;
}

class UnusableSettingsFile : public QtSettingsStoreTest,
                             public ::testing::WithParamInterface<UnusableSettingsRow> {};

TEST_P(UnusableSettingsFile, IsNeitherReadNorWritten) {
  const UnusableSettingsRow& row = GetParam();
  fs::path entry = config / row.file;
  fs::create_directories(entry.parent_path());
  TempDir beside;
  ASSERT_TRUE(row.make(entry, beside.path()));
  auto kind = fs::symlink_status(entry).type();

  // In a child process that a hang cannot hold up for good.
  pid_t child = ::fork();
  if (child == 0) {
    ::alarm(10);
    QtSettingsStore store;
    bool nothing_kept = !store.Write(kSettingBackup, "0") &&
                        store.Read(kSettingBackup) == std::nullopt && !store.Delete(kSettingBackup);
    ::_exit(nothing_kept ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "the store waited on the file";
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << "the store kept a value";
  EXPECT_EQ(fs::symlink_status(entry).type(), kind) << "the entry was replaced";
}

INSTANTIATE_TEST_SUITE_P(
    LinksAndSpecialFiles, UnusableSettingsFile,
    ::testing::Values(UnusableSettingsRow{"FifoAsSettingsFile", "Wendlemar/Tarvik.conf", MakeFifo},
                      UnusableSettingsRow{"FifoAsOrganizationsFile", "Wendlemar.conf", MakeFifo},
                      UnusableSettingsRow{"LinkToADeviceNode", "Wendlemar/Tarvik.conf",
                                          MakeLinkToDevice}),
    [](const ::testing::TestParamInfo<UnusableSettingsRow>& info) { return info.param.name; });

}  // namespace
}  // namespace tarvik
