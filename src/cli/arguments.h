#pragma once
// The options and operands of one command, read from the command line by the C library's
// getopt_long: GNU's habits (options before and after the operands, --tree=DIR and -C DIR,
// -qv for -q -v, a long name shortened as long as it is unique, "--" ends the options).

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvik {

// One option of a command. An option that takes a value names it (`value_name`, "DIR");
// one that does not is a switch.
struct OptionRow {
  std::string_view long_name;
  char short_name = 0;  // 0: no short form
  std::string_view value_name;
  std::string_view help;

  bool TakesValue() const { return !value_name.empty(); }
};

// What a command was given: its operands in order, and the options by their long name (the
// last value of an option given twice; an empty value for a switch).
struct Arguments {
  std::vector<std::string> operands;
  std::map<std::string, std::string, std::less<>> options;

  bool Has(std::string_view long_name) const { return options.contains(long_name); }
  std::optional<std::string> Value(std::string_view long_name) const;
};

// A usage error: what is wrong, in one line.
struct UsageProblem {
  std::string text;
};

// Reads `args` (the words after the command's name) against the command's options.
std::variant<Arguments, UsageProblem> ParseArguments(const std::vector<std::string>& args,
                                                     const std::vector<OptionRow>& options);

}  // namespace tarvik
