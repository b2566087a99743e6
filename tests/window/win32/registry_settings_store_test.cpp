#include "window/win32/registry_settings_store.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "settings/settings.h"

namespace tarvik {
namespace {

using Bytes = std::vector<BYTE>;

// A value as the registry holds it: its type and its bytes.
struct RawValue {
  DWORD type = REG_NONE;
  Bytes bytes;
  bool operator==(const RawValue&) const = default;
};

void PrintTo(const RawValue& value, std::ostream* out) {
  *out << "type " << value.type << ", bytes";
  for (BYTE byte : value.bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02x", byte);
    *out << hex;
  }
}

using Values = std::map<std::wstring, RawValue>;
using KeyNames = std::vector<std::wstring>;

// The bytes of UTF-16 units as the registry keeps them, nothing added.
Bytes BytesOf(std::wstring_view units) {
  const auto* first = reinterpret_cast<const BYTE*>(units.data());
  return Bytes(first, first + units.size() * sizeof(wchar_t));
}

// A REG_SZ value as programs write it: the text and one NUL.
RawValue Text(std::wstring_view text) {
  Bytes bytes = BytesOf(text);
  bytes.insert(bytes.end(), sizeof(wchar_t), 0);
  return {REG_SZ, bytes};
}

std::wstring Widened(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// The key of the test that runs, below HKEY_CURRENT_USER\Software\Tarvik tests: its full name
// and the process's number, so that no two tests share one.
std::string KeyPathOfThisTest() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::string("Software\\Tarvik tests\\") + test->test_suite_name() + "." + test->name() +
         " " + std::to_string(::GetCurrentProcessId());
}

// A fresh key of the test's own, removed with everything below it at the end. Its values are
// read and written through the registry's own calls, as another program would.
class TestKey {
 public:
  TestKey() : path_(KeyPathOfThisTest()), wide_path_(Widened(path_)) { RemoveWhole(); }
  ~TestKey() {
    RestoreAccess();
    RemoveWhole();
    // The folder of the tests' keys goes when no other test's key is left in it.
    ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Tarvik tests");
  }
  TestKey(const TestKey&) = delete;
  TestKey& operator=(const TestKey&) = delete;

  // The key's path below HKEY_CURRENT_USER, as the store takes it.
  const std::string& path() const { return path_; }

  // Sets the value, creating the key when it is missing, and checks that the registry keeps
  // the bytes as given. RegSetValueExW adds the NUL to a text whose size leaves it out when a
  // NUL lies right behind the data (as Windows does), so the data has none behind it.
  void Set(const std::wstring& name, const RawValue& value) const {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, wide_path_.c_str(), 0, nullptr,
                                REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    Bytes data = value.bytes;
    data.insert(data.end(), {0xFF, 0xFF, 0xFF});
    LONG status = ::RegSetValueExW(key, name.c_str(), 0, value.type, data.data(),
                                   static_cast<DWORD>(value.bytes.size()));
    ::RegCloseKey(key);
    ASSERT_EQ(status, ERROR_SUCCESS) << "setting " << name;
    ASSERT_EQ(Get(name), value) << "the registry changed the bytes of " << name;
  }

  // The value; none when it or the key is missing.
  std::optional<RawValue> Get(const std::wstring& name) const {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, wide_path_.c_str(), 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS) {
      return std::nullopt;
    }
    RawValue value;
    DWORD size = 0;
    LONG status = ::RegQueryValueExW(key, name.c_str(), nullptr, &value.type, nullptr, &size);
    if (status == ERROR_SUCCESS) {
      value.bytes.resize(size);
      status =
          ::RegQueryValueExW(key, name.c_str(), nullptr, &value.type, value.bytes.data(), &size);
      value.bytes.resize(size);
    }
    ::RegCloseKey(key);
    if (status != ERROR_SUCCESS) return std::nullopt;
    return value;
  }

  void Remove(const std::wstring& name) const {
    ASSERT_EQ(::RegDeleteKeyValueW(HKEY_CURRENT_USER, wide_path_.c_str(), name.c_str()),
              ERROR_SUCCESS);
  }

  // Every value of the key by name; none at all when the key is missing.
  Values All() const {
    Values values;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, wide_path_.c_str(), 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS) {
      return values;
    }
    std::vector<std::wstring> names;
    for (DWORD index = 0;; ++index) {
      wchar_t name[16384];
      DWORD length = std::size(name);
      if (::RegEnumValueW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
          ERROR_SUCCESS) {
        break;
      }
      names.emplace_back(name, length);
    }
    ::RegCloseKey(key);
    for (const std::wstring& name : names) values[name] = Get(name).value_or(RawValue{});
    return values;
  }

  // The paths of all keys below this one, relative to it, each key before those below it.
  KeyNames KeysBelow() const { return KeysBelow(wide_path_, L""); }

  // Removes the key and everything below it, as another program may.
  void RemoveWhole() const { ::RegDeleteTreeW(HKEY_CURRENT_USER, wide_path_.c_str()); }

  // Makes a key below this one that lives only until the system stops: no key below it may be
  // kept on the disk, so none can be created there.
  void AddVolatileKey(const std::wstring& name) const {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, (wide_path_ + L"\\" + name).c_str(), 0, nullptr,
                                REG_OPTION_VOLATILE, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ::RegCloseKey(key);
  }

  // Gives the key an empty access list, which lets no one open it. A handle opened before
  // keeps its rights, so RestoreAccess can put the old list back.
  void DenyEveryAccess() {
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, wide_path_.c_str(), 0, KEY_ALL_ACCESS, &held_),
              ERROR_SUCCESS);
    DWORD size = 0;
    ::RegGetKeySecurity(held_, DACL_SECURITY_INFORMATION, nullptr, &size);
    old_security_.resize(size);
    ASSERT_EQ(::RegGetKeySecurity(held_, DACL_SECURITY_INFORMATION, old_security_.data(), &size),
              ERROR_SUCCESS);
    SECURITY_DESCRIPTOR nobody;
    ACL empty;
    ASSERT_TRUE(::InitializeSecurityDescriptor(&nobody, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(::InitializeAcl(&empty, sizeof empty, ACL_REVISION));
    ASSERT_TRUE(::SetSecurityDescriptorDacl(&nobody, TRUE, &empty, FALSE));
    ASSERT_EQ(::RegSetKeySecurity(held_, DACL_SECURITY_INFORMATION, &nobody), ERROR_SUCCESS);
  }

  void RestoreAccess() {
    if (held_ == nullptr) return;
    if (!old_security_.empty()) {
      EXPECT_EQ(::RegSetKeySecurity(held_, DACL_SECURITY_INFORMATION, old_security_.data()),
                ERROR_SUCCESS);
    }
    ::RegCloseKey(held_);
    held_ = nullptr;
  }

 private:
  static KeyNames KeysBelow(const std::wstring& path, const std::wstring& prefix) {
    KeyNames below;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ENUMERATE_SUB_KEYS, &key) !=
        ERROR_SUCCESS) {
      return below;
    }
    KeyNames names;
    for (DWORD index = 0;; ++index) {
      wchar_t name[256];
      DWORD length = std::size(name);
      if (::RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
          ERROR_SUCCESS) {
        break;
      }
      names.emplace_back(name, length);
    }
    ::RegCloseKey(key);
    for (const std::wstring& name : names) {
      below.push_back(prefix + name);
      for (std::wstring& deeper : KeysBelow(path + L"\\" + name, prefix + name + L"\\")) {
        below.push_back(std::move(deeper));
      }
    }
    return below;
  }

  std::string path_;
  std::wstring wide_path_;
  HKEY held_ = nullptr;
  Bytes old_security_;
};

class RegistrySettingsStoreTest : public ::testing::Test {
 protected:
  TestKey key;
};

// Through the settings layer, as the window stores and reads them.
TEST_F(RegistrySettingsStoreTest, KeepsTheSevenValuesAsTextsInItsKey) {
  EXPECT_EQ(kRegistrySettingsKey, "Software\\Wendlemar\\Tarvik");  // the store's usual key

  RegistrySettingsStore store(key.path());
  for (const CheckBoxSetting& row : kCheckBoxSettings)
    StoreCheckState(store, row.name, CheckState::kChecked);
  StoreSetting(store, kSettingAttributesOption, 3);
  StoreMasterPath(store, "C:\\Games\\QUEEN.1C");

  EXPECT_EQ(key.All(), (Values{{L"Always on top", Text(L"1")},
                               {L"Attributes option", Text(L"3")},
                               {L"Backup", Text(L"1")},
                               {L"Last directory", Text(L"C:\\Games")},
                               {L"Last filename", Text(L"QUEEN.1C")},
                               {L"Show progress per file", Text(L"1")},
                               {L"Update existing master data file", Text(L"1")}}));
  EXPECT_EQ(key.KeysBelow(), KeyNames{});
  EXPECT_EQ(ReadMasterPath(store), "C:\\Games\\QUEEN.1C");
  EXPECT_EQ(ReadAttributesOption(store), 3);
  for (const CheckBoxSetting& row : kCheckBoxSettings) {
    EXPECT_EQ(ReadCheckState(store, row.name), CheckState::kChecked) << row.name;
  }

  // A file in the root of a drive: the directory is the drive alone.
  StoreMasterPath(store, "C:\\QUEEN.1C");
  EXPECT_EQ(key.Get(L"Last directory"), Text(L"C:"));
  EXPECT_EQ(ReadMasterPath(store), "C:\\QUEEN.1C");
}

TEST_F(RegistrySettingsStoreTest, GivesBackExactlyTheTextWritten) {
  struct Row {
    std::string_view name;
    std::string value;     // UTF-8, as the store is given it
    std::wstring written;  // the UTF-16 text in the registry
  };
  std::string long_value;
  std::wstring long_written;
  for (int i = 0; i < 20000; ++i) {
    long_value += "Ä\\";
    long_written += L"Ä\\";
  }
  const std::vector<Row> rows = {
      {kSettingLastDirectory, "C:\\Spiele\\Ä Ωμέγα λ", L"C:\\Spiele\\Ä Ωμέγα λ"},
      {kSettingLastFilename, "  QUEEN.1C  ", L"  QUEEN.1C  "},
      {kSettingAttributesOption, "", L""},
      {kSettingShowProgress, "\U0001D11E 日本", L"\U0001D11E 日本"},  // a pair of surrogates
      {kSettingUpdateDataFile, "%TEMP%;\"old\" = #1\nline two", L"%TEMP%;\"old\" = #1\nline two"},
      {kSettingBackup, long_value, long_written},
  };
  RegistrySettingsStore store(key.path());
  for (const Row& row : rows) ASSERT_TRUE(store.Write(row.name, row.value)) << row.name;

  RegistrySettingsStore reader(key.path());
  for (const Row& row : rows) {
    EXPECT_EQ(key.Get(Widened(std::string(row.name))), Text(row.written)) << row.name;
    EXPECT_EQ(reader.Read(row.name), row.value) << row.name;
  }

  // A text with a NUL in it would read back cut short: it is refused, and the value stays.
  EXPECT_FALSE(store.Write(kSettingLastFilename, std::string_view("QUEEN\0.1C", 9)));
  EXPECT_EQ(reader.Read(kSettingLastFilename), "  QUEEN.1C  ");
}

// Another program changes the key between the store's reads, and once removes it whole.
TEST_F(RegistrySettingsStoreTest, EveryReadSeesTheLatestChangeOfAnotherProgram) {
  RegistrySettingsStore store(key.path());
  StoreMasterPath(store, "C:\\Games\\QUEEN.1");
  ASSERT_EQ(ReadMasterPath(store), "C:\\Games\\QUEEN.1");

  key.Set(L"Last directory", Text(L"D:\\Other games"));
  EXPECT_EQ(ReadMasterPath(store), "D:\\Other games\\QUEEN.1");
  key.Set(L"Last directory", Text(L"E:\\Ωμέγα"));
  EXPECT_EQ(store.Read(kSettingLastDirectory), "E:\\Ωμέγα");

  key.Remove(L"Last filename");
  EXPECT_EQ(store.Read(kSettingLastFilename), std::nullopt);
  EXPECT_EQ(ReadMasterPath(store), std::nullopt);
  EXPECT_FALSE(store.Delete(kSettingLastFilename));

  key.RemoveWhole();
  EXPECT_EQ(store.Read(kSettingLastDirectory), std::nullopt);
  EXPECT_FALSE(store.Delete(kSettingLastDirectory));
  EXPECT_TRUE(store.Write(kSettingBackup, "0"));  // makes the key again
  EXPECT_EQ(key.All(), (Values{{L"Backup", Text(L"0")}}));
}

TEST_F(RegistrySettingsStoreTest, DeleteSaysWhetherTheValueWasThere) {
  RegistrySettingsStore store(key.path());
  EXPECT_FALSE(store.Delete(kSettingBackup));  // no key yet
  EXPECT_EQ(key.KeysBelow(), KeyNames{});

  ASSERT_TRUE(store.Write(kSettingAlwaysOnTop, "1"));
  EXPECT_FALSE(store.Delete(kSettingBackup));  // the key, but not the value
  ASSERT_TRUE(store.Write(kSettingBackup, "0"));
  EXPECT_TRUE(store.Delete(kSettingBackup));
  EXPECT_EQ(store.Read(kSettingBackup), std::nullopt);
  EXPECT_FALSE(store.Delete(kSettingBackup));
  EXPECT_EQ(key.All(), (Values{{L"Always on top", Text(L"1")}}));
}

// A value that another program left in the key, and what the store reads of it.
struct StoredValueRow {
  std::string name;
  RawValue value;
  std::optional<std::string> read;
};

void PrintTo(const StoredValueRow& row, std::ostream* out) { *out << row.name; }

Bytes Units(std::initializer_list<wchar_t> units) { return BytesOf({units.begin(), units.size()}); }

Bytes WithByte(Bytes bytes, BYTE byte) {
  bytes.push_back(byte);
  return bytes;
}

class StoredValue : public RegistrySettingsStoreTest,
                    public ::testing::WithParamInterface<StoredValueRow> {};

TEST_P(StoredValue, ReadsAsItsTextOrAsNothing) {
  const StoredValueRow& row = GetParam();
  key.Set(L"Backup", row.value);
  RegistrySettingsStore store(key.path());
  EXPECT_EQ(store.Read(kSettingBackup), row.read);

  // Storing the value replaces whatever was there with a text.
  StoreSetting(store, kSettingBackup, 1);
  EXPECT_EQ(key.Get(L"Backup"), Text(L"1"));
}

INSTANTIATE_TEST_SUITE_P(
    OfEveryType, StoredValue,
    ::testing::Values(
        // Only a REG_SZ is one text; the other types read as missing.
        StoredValueRow{"Dword", {REG_DWORD, {1, 0, 0, 0}}, std::nullopt},
        StoredValueRow{"Qword", {REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}}, std::nullopt},
        StoredValueRow{"MultiSz", {REG_MULTI_SZ, Units({L'1', 0, 0})}, std::nullopt},
        StoredValueRow{"ExpandSz", {REG_EXPAND_SZ, Text(L"%TEMP%").bytes}, std::nullopt},
        StoredValueRow{"Binary", {REG_BINARY, Text(L"1").bytes}, std::nullopt},
        StoredValueRow{"NoType", {REG_NONE, Text(L"1").bytes}, std::nullopt},
        // A REG_SZ is its text up to the first NUL or to the end of its whole units.
        StoredValueRow{"SzWithoutNul", {REG_SZ, BytesOf(L"QUEEN.1C")}, "QUEEN.1C"},
        StoredValueRow{"SzOfAnOddSize", {REG_SZ, WithByte(BytesOf(L"1"), '2')}, "1"},
        StoredValueRow{"SzOfOneByte", {REG_SZ, {'1'}}, ""},
        StoredValueRow{"SzOfNoBytes", {REG_SZ, {}}, ""},
        StoredValueRow{"SzOfTwoTexts", {REG_SZ, Units({L'0', 0, L'1', 0})}, "0"},
        StoredValueRow{"SzWithBrokenUnitsBehindItsNul", {REG_SZ, Units({L'1', 0, 0xD800})}, "1"},
        // Units that are not UTF-16 make no text.
        StoredValueRow{
            "SzWithALoneHighSurrogate", {REG_SZ, Units({L'C', 0xD800, L':', 0})}, std::nullopt},
        StoredValueRow{"SzWithALoneLowSurrogate", {REG_SZ, Units({0xDC00, 0})}, std::nullopt},
        StoredValueRow{"SzEndingInAHighSurrogate", {REG_SZ, Units({L'1', 0xD834})}, std::nullopt}),
    [](const ::testing::TestParamInfo<StoredValueRow>& info) { return info.param.name; });

// A key that the store cannot open or create, made while the test's key holds a "Backup" of
// "1": every access fails, and nothing in the registry changes.
struct UnusableKeyRow {
  std::string name;
  // Makes the registry so; gives the path of the store's key.
  std::function<std::string(TestKey& key)> make;
  KeyNames keys_below;  // the keys below the test's key afterwards
};

void PrintTo(const UnusableKeyRow& row, std::ostream* out) { *out << row.name; }

class UnusableKey : public RegistrySettingsStoreTest,
                    public ::testing::WithParamInterface<UnusableKeyRow> {};

TEST_P(UnusableKey, FailsEveryAccessAndChangesNothing) {
  const UnusableKeyRow& row = GetParam();
  key.Set(L"Backup", Text(L"1"));
  const std::string path = row.make(key);
  ASSERT_FALSE(HasFatalFailure());

  RegistrySettingsStore store(path);
  EXPECT_EQ(store.Read(kSettingBackup), std::nullopt);
  EXPECT_FALSE(store.Delete(kSettingBackup));
  EXPECT_FALSE(store.Write(kSettingBackup, "0"));
  StoreSetting(store, kSettingAlwaysOnTop, 1);
  StoreMasterPath(store, "C:\\Games\\QUEEN.1C");
  EXPECT_EQ(ReadMasterPath(store), std::nullopt);

  key.RestoreAccess();
  EXPECT_EQ(key.All(), (Values{{L"Backup", Text(L"1")}}));
  EXPECT_EQ(key.KeysBelow(), row.keys_below);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, UnusableKey,
    ::testing::Values(UnusableKeyRow{"KeyThatLetsNoOneIn",
                                     [](TestKey& key) {
                                       key.DenyEveryAccess();
                                       return key.path();
                                     },
                                     {}},
                      UnusableKeyRow{"KeyBelowAVolatileKey",
                                     [](TestKey& key) {
                                       key.AddVolatileKey(L"Volatile");
                                       return key.path() + "\\Volatile\\Tarvik";
                                     },
                                     {L"Volatile"}},
                      UnusableKeyRow{
                          "KeyNameOfMoreThan255Characters",
                          [](TestKey& key) { return key.path() + "\\" + std::string(300, 'x'); },
                          {}}),
    [](const ::testing::TestParamInfo<UnusableKeyRow>& info) { return info.param.name; });

}  // namespace
}  // namespace tarvik
