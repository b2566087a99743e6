/*
 * Checks how settings are named, parsed, stored and read back, using an in-memory store in place
 * of a real one. A test either puts text straight into the store's `values` and reads it through
 * the `Read...` functions, or goes through `StoreSetting` and `StoreMasterPath` and then looks at
 * `values` and `log`. The log records deletes and writes in the order they came, so the tests can
 * hold that order fixed. The `fail_...` switches make one kind of operation fail, to show that a
 * failure ends in a missing value or is passed over.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "format/master_path.h"
#include "support/memory_settings_store.h"

namespace tarvik {
namespace {

using Strings = std::vector<std::string>;

// The names are spelled out because they are also the keys in the store, as the entry "Backup" in
// later tests shows. Changing one would leave values saved under the old key unread.
TEST(Settings, CheckBoxesHaveTheirNamesAndDefaults) {
  struct Row {
    CheckBox box;
    std::string name;
    CheckState default_state;
  };
  for (const Row& row :
       {Row{CheckBox::kShowProgress, "Show progress per file", CheckState::kUnchecked},
        Row{CheckBox::kUpdateDataFile, "Update existing master data file", CheckState::kChecked},
        Row{CheckBox::kBackup, "Backup", CheckState::kChecked},
        Row{CheckBox::kAlwaysOnTop, "Always on top", CheckState::kUnchecked}}) {
    EXPECT_EQ(SettingOf(row.box).name, row.name);
    EXPECT_EQ(SettingOf(row.box).default_state, row.default_state) << row.name;
  }
  EXPECT_EQ(kSettingLastDirectory, "Last directory");
  EXPECT_EQ(kSettingLastFilename, "Last filename");
  EXPECT_EQ(kSettingAttributesOption, "Attributes option");
  EXPECT_EQ(kDefaultAttributesOption, 2);
}

// A missing setting is answered as `std::nullopt`, not as its default, so the caller can tell
// "never stored" from a stored value equal to the default.
TEST(Settings, AnEmptyStoreGivesNothingSoEveryDefaultStands) {
  MemorySettingsStore store;
  EXPECT_EQ(ReadMasterPath(store), std::nullopt);
  EXPECT_EQ(ReadAttributesOption(store), std::nullopt);
  for (const CheckBoxSetting& row : kCheckBoxSettings) {
    EXPECT_EQ(ReadCheckState(store, row.name), std::nullopt) << row.name;
  }
  // Reading must not create entries: a reader that wrote defaults back would be caught here.
  EXPECT_TRUE(store.values.empty());
}

TEST(Settings, AFailingStoreGivesNothing) {
  MemorySettingsStore store;
  // Each of these values is valid by itself, so only the failing reads can explain the missing
  // answers below.
  store.values = {{"Last directory", "/games"},
                  {"Last filename", "QUEEN.1C"},
                  {"Attributes option", "3"},
                  {"Backup", "0"}};
  store.fail_reads = true;
  EXPECT_EQ(ReadMasterPath(store), std::nullopt);
  EXPECT_EQ(ReadAttributesOption(store), std::nullopt);
  EXPECT_EQ(ReadCheckState(store, kSettingBackup), std::nullopt);
}

TEST(StoreSetting, DeletesThenWritesAndIgnoresEachFailure) {
  MemorySettingsStore store;
  StoreSetting(store, kSettingBackup, 0);  // nothing to delete yet: the write still happens
  StoreSetting(store, kSettingBackup, "1");
  // The delete comes before the write each time, even the first time, when there is nothing to
  // remove. The number 0 and the text "1" both end up as plain text in the store.
  EXPECT_EQ(store.log,
            (Strings{"delete Backup", "write Backup=0", "delete Backup", "write Backup=1"}));
  EXPECT_EQ(ReadSetting(store, kSettingBackup), "1");

  // A failed delete must not stop the write: the old "1" is still there and is replaced by "2".
  store.fail_deletes = true;
  StoreSetting(store, kSettingBackup, 2);
  EXPECT_EQ(store.values.at("Backup"), "2");

  store.fail_deletes = false;
  store.fail_writes = true;
  StoreSetting(store, kSettingBackup, 0);  // the delete went through, the write failed
  // The earlier "2" is gone as well: once the delete has succeeded, a failed write leaves the
  // setting missing, not at its old value.
  EXPECT_EQ(ReadSetting(store, kSettingBackup), std::nullopt);
}

// One text and the number expected from it. `name` becomes part of the test's name, so it must be
// unique in the list and made of letters and digits only.
struct IntegerCase {
  std::string name;
  std::string text;
  std::optional<std::int16_t> value;
  // GoogleTest finds this overload by argument lookup and shows the case by its name in failure
  // messages.
  friend void PrintTo(const IntegerCase& row, std::ostream* out) { *out << row.name; }
};

class ToInteger16Test : public ::testing::TestWithParam<IntegerCase> {};

// The whole text must be a number: "1x" and " 1" are refused, not read as 1. Values out of range
// are neither wrapped nor clamped, so 32767 is taken and 32768 gives nothing.
TEST_P(ToInteger16Test, TakesOnlyDecimal16BitIntegers) {
  EXPECT_EQ(ToInteger16(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ToInteger16Test,
    ::testing::Values(IntegerCase{"Zero", "0", 0}, IntegerCase{"Three", "3", 3},
                      IntegerCase{"Negative", "-1", -1}, IntegerCase{"LeadingZeros", "007", 7},
                      IntegerCase{"Largest", "32767", 32767},
                      IntegerCase{"Smallest", "-32768", -32768},
                      IntegerCase{"TooLarge", "32768", std::nullopt},
                      IntegerCase{"TooSmall", "-32769", std::nullopt},
                      IntegerCase{"Empty", "", std::nullopt},
                      IntegerCase{"NotANumber", "yes", std::nullopt},
                      IntegerCase{"TrailingText", "1x", std::nullopt},
                      IntegerCase{"Fraction", "1.5", std::nullopt},
                      IntegerCase{"LeadingSpace", " 1", std::nullopt},
                      IntegerCase{"TrailingSpace", "1 ", std::nullopt},
                      IntegerCase{"Hexadecimal", "0x1", std::nullopt},
                      IntegerCase{"SignOnly", "-", std::nullopt}),
    [](const ::testing::TestParamInfo<IntegerCase>& info) { return info.param.name; });

// One stored text with what it should mean to both readers. The ranges part at "3", which is a
// valid attributes option but no check state.
struct StoredNumberCase {
  std::string name;
  std::optional<std::string> stored;
  std::optional<int> option;
  std::optional<CheckState> check_state;
  friend void PrintTo(const StoredNumberCase& row, std::ostream* out) { *out << row.name; }
};

class StoredNumberTest : public ::testing::TestWithParam<StoredNumberCase> {};

TEST_P(StoredNumberTest, OptionTakes0To3AndCheckBoxes0To2) {
  const StoredNumberCase& c = GetParam();
  MemorySettingsStore store;
  if (c.stored) {
    // The text goes directly into `values`, so malformed entries such as "on" or "" reach the
    // readers exactly as written. For the "Missing" case nothing is put in at all.
    store.values[std::string(kSettingAttributesOption)] = *c.stored;
    for (const CheckBoxSetting& row : kCheckBoxSettings)
      store.values[std::string(row.name)] = *c.stored;
  }
  EXPECT_EQ(ReadAttributesOption(store), c.option);
  for (const CheckBoxSetting& row : kCheckBoxSettings) {
    EXPECT_EQ(ReadCheckState(store, row.name), c.check_state) << row.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Values, StoredNumberTest,
    ::testing::Values(StoredNumberCase{"Missing", std::nullopt, std::nullopt, std::nullopt},
                      StoredNumberCase{"Zero", "0", 0, CheckState::kUnchecked},
                      StoredNumberCase{"One", "1", 1, CheckState::kChecked},
                      StoredNumberCase{"Two", "2", 2, CheckState::kDimmed},
                      StoredNumberCase{"Three", "3", 3, std::nullopt},
                      StoredNumberCase{"Seven", "7", std::nullopt, std::nullopt},
                      StoredNumberCase{"Negative", "-1", std::nullopt, std::nullopt},
                      StoredNumberCase{"NotANumber", "on", std::nullopt, std::nullopt},
                      StoredNumberCase{"Empty", "", std::nullopt, std::nullopt}),
    [](const ::testing::TestParamInfo<StoredNumberCase>& info) { return info.param.name; });

// The path in the platform's separator: "/" written here stands for it.
std::string Native(std::string path) {
  std::replace(path.begin(), path.end(), '/', kPathSeparator);
  return path;
}

// The path is the directory, one separator and the name. An empty directory counts as present and
// gives a file in the root, while a missing directory or name gives no path.
TEST(ReadMasterPath, NeedsBothValues) {
  struct Row {
    std::optional<std::string> directory;
    std::optional<std::string> name;
    std::optional<std::string> path;
  };
  for (const Row& row :
       {Row{Native("/home/me/games"), "QUEEN.1C", Native("/home/me/games/QUEEN.1C")},
        Row{"C:", "QUEEN.1C", Native("C:/QUEEN.1C")}, Row{"", "QUEEN.1C", Native("/QUEEN.1C")},
        Row{Native("/games"), std::nullopt, std::nullopt},
        Row{std::nullopt, "QUEEN.1C", std::nullopt},
        Row{std::nullopt, std::nullopt, std::nullopt}}) {
    MemorySettingsStore store;
    // Only values that are present are entered, which keeps a stored "" distinct from no entry.
    if (row.directory) store.values["Last directory"] = *row.directory;
    if (row.name) store.values["Last filename"] = *row.name;
    EXPECT_EQ(ReadMasterPath(store), row.path)
        << row.directory.value_or("(none)") << " " << row.name.value_or("(none)");
  }
}

TEST(StoreMasterPath, SplitsAtTheLastSeparatorInFourSteps) {
  MemorySettingsStore store;
  store.values = {{"Last directory", Native("/old")}};
  StoreMasterPath(store, Native("/home/me/my games/QUEEN.1C"));
  // Both old values are deleted before either new one is written, unlike two calls of
  // `StoreSetting`, which would alternate. The missing filename is deleted too.
  EXPECT_EQ(store.log, (Strings{"delete Last directory", "delete Last filename",
                                Native("write Last directory=/home/me/my games"),
                                "write Last filename=QUEEN.1C"}));
  EXPECT_EQ(ReadMasterPath(store), Native("/home/me/my games/QUEEN.1C"));

  // The only separator is at the very start, so the directory becomes "". Reading puts the
  // separator back and restores the same path.
  StoreMasterPath(store, Native("/QUEEN.1C"));
  EXPECT_EQ(store.values.at("Last directory"), "");
  EXPECT_EQ(ReadMasterPath(store), Native("/QUEEN.1C"));
}

// With deletes failing, both writes must still happen. A path with no separator cannot be split,
// so it must leave the stored pair untouched.
TEST(StoreMasterPath, IgnoresFailuresAndSkipsAPathWithoutSeparator) {
  MemorySettingsStore store;
  store.fail_deletes = true;
  StoreMasterPath(store, Native("/games/QUEEN.1"));
  EXPECT_EQ(ReadMasterPath(store), Native("/games/QUEEN.1"));

  // Emptied so that the check below sees only what the second call did.
  store.log.clear();
  StoreMasterPath(store, "QUEEN.1C");
  EXPECT_TRUE(store.log.empty());
  EXPECT_EQ(ReadMasterPath(store), Native("/games/QUEEN.1"));
}

#ifdef _WIN32
// The split is at whichever separator comes last, "/" in the first path and "\" in the second.
// Separators inside the directory are kept as given, so "D:/games" is not converted.
TEST(StoreMasterPath, SplitsAtEitherSeparatorOnWindows) {
  MemorySettingsStore store;
  StoreMasterPath(store, "C:\\games/QUEEN.1C");
  EXPECT_EQ(store.values.at("Last directory"), "C:\\games");
  EXPECT_EQ(store.values.at("Last filename"), "QUEEN.1C");
  StoreMasterPath(store, "D:/games\\QUEEN.1C");
  EXPECT_EQ(store.values.at("Last directory"), "D:/games");
}
#endif

}  // namespace
}  // namespace tarvik
