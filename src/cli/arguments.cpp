#include "cli/arguments.h"

#include <getopt.h>

#include <algorithm>

namespace tarvik {
namespace {

// getopt_long answers a long option with this code plus its index in the table.
constexpr int kLongOptionBase = 0x100;
// In-order mode ("-") hands every operand back as code 1, so that options may follow the
// operands whatever POSIXLY_CORRECT says; ":" reports a missing value apart from an
// unknown option, and keeps the library's own messages off stderr.
constexpr std::string_view kModePrefix = "-:";
constexpr int kOperandCode = 1;
constexpr int kUnknownCode = '?';
constexpr int kMissingValueCode = ':';

std::string ShortOptions(const std::vector<OptionRow>& options) {
  std::string text(kModePrefix);
  for (const OptionRow& option : options) {
    if (option.short_name == 0) continue;
    text += option.short_name;
    if (option.TakesValue()) text += ':';
  }
  return text;
}

std::vector<option> LongOptions(const std::vector<OptionRow>& options) {
  std::vector<option> table;
  for (std::size_t i = 0; i < options.size(); ++i) {
    const char* name = options[i].long_name.data();
    table.push_back({name, options[i].TakesValue() ? required_argument : no_argument, nullptr,
                     kLongOptionBase + static_cast<int>(i)});
  }
  table.push_back({nullptr, 0, nullptr, 0});
  return table;
}

const OptionRow* FindShort(const std::vector<OptionRow>& options, int code) {
  auto found = std::find_if(options.begin(), options.end(),
                            [&](const OptionRow& option) { return option.short_name == code; });
  return found == options.end() ? nullptr : &*found;
}

// The long options whose names begin with `name`; only the one named so when there is one.
std::vector<const OptionRow*> LongOptionsMeant(const std::vector<OptionRow>& options,
                                               std::string_view name) {
  std::vector<const OptionRow*> meant;
  for (const OptionRow& option : options) {
    if (option.long_name == name) return {&option};
    if (option.long_name.starts_with(name)) meant.push_back(&option);
  }
  return meant;
}

std::string NeedsValue(std::string_view shown, const OptionRow& option) {
  return "option " + std::string(shown) + " needs " + std::string(option.value_name);
}

UsageProblem RefusedShort(const std::vector<OptionRow>& options, int code, bool missing_value) {
  std::string shown = {'-', static_cast<char>(code)};
  if (missing_value) return {NeedsValue(shown, *FindShort(options, code))};
  return {"unknown option " + shown};
}

// A long option that getopt_long refused, as typed (`word`): unknown, shortened to more than
// one name, given a value that it does not take, or missing its value.
UsageProblem RefusedLong(const std::vector<OptionRow>& options, std::string_view word) {
  std::string_view typed = word.substr(0, word.find('='));
  auto meant = LongOptionsMeant(options, typed.substr(2));
  if (meant.empty()) return {"unknown option " + std::string(typed)};
  if (meant.size() > 1) {
    std::string text = "option " + std::string(typed) + " is ambiguous:";
    for (const OptionRow* option : meant) text.append(" --").append(option->long_name);
    return {text};
  }
  std::string shown = "--" + std::string(meant.front()->long_name);
  if (meant.front()->TakesValue()) return {NeedsValue(shown, *meant.front())};
  return {"option " + shown + " takes no value"};
}

}  // namespace

std::optional<std::string> Arguments::Value(std::string_view long_name) const {
  auto found = options.find(long_name);
  if (found == options.end()) return std::nullopt;
  return found->second;
}

std::variant<Arguments, UsageProblem> ParseArguments(const std::vector<std::string>& args,
                                                     const std::vector<OptionRow>& options) {
  // getopt_long wants argv as it is in main: a program name first, writable words after.
  std::vector<std::string> words{"tarvik"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  std::string short_options = ShortOptions(options);
  std::vector<option> long_options = LongOptions(options);
  Arguments parsed;
  optind = 0;  // starts the library's scan afresh
  opterr = 0;
  for (;;) {
    const int before = std::max(optind, 1);  // 0 only before the first word is read
    const int code =
        getopt_long(argc, argv.data(), short_options.c_str(), long_options.data(), nullptr);
    if (code == -1) break;
    if (code == kOperandCode) {
      parsed.operands.emplace_back(optarg);
    } else if (code >= kLongOptionBase) {
      const OptionRow& row = options[static_cast<std::size_t>(code - kLongOptionBase)];
      parsed.options[std::string(row.long_name)] = optarg ? optarg : "";
    } else if (code == kUnknownCode || code == kMissingValueCode) {
      // `before` still points at the word in which the problem lies.
      std::string_view word = argv[std::min(before, argc - 1)];
      if (word.starts_with("--")) return RefusedLong(options, word);
      return RefusedShort(options, optopt, code == kMissingValueCode);
    } else {
      parsed.options[std::string(FindShort(options, code)->long_name)] = optarg ? optarg : "";
    }
  }
  for (int i = optind; i < argc; ++i) parsed.operands.emplace_back(argv[i]);
  return parsed;
}

}  // namespace tarvik
