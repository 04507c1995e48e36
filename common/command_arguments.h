// The small pieces every program's command line is built from: a cursor over
// the arguments that takes flags, options with a value and positional
// arguments, and the one way a usage error is reported.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tellwyn {

// Exit status of every program for a wrong command line.
inline constexpr int kExitUsage = 2;

// Where an option's value may stand.
enum class OptionValueForm {
  kNextArgument,          // "--opt VALUE"
  kNextArgumentOrEquals,  // "--opt VALUE" or "--opt=VALUE"
};

// What TakeOption found at the front.
enum class OptionMatch {
  kOtherArgument,  // not this option; nothing consumed
  kValue,          // the option and its value, both consumed
  kValueMissing,   // the option is the last argument; it is consumed
};

// Reads the arguments after the program name from the front. It holds a
// reference: the vector must outlive the cursor.
class ArgumentCursor {
 public:
  explicit ArgumentCursor(const std::vector<std::string>& args,
                          OptionValueForm form = OptionValueForm::kNextArgument)
      : args_(args), form_(form) {}

  bool Done() const { return position_ >= args_.size(); }
  // The front argument. Not to be called when Done().
  const std::string& Peek() const { return args_[position_]; }
  // Takes the front argument. Not to be called when Done().
  std::string Take() { return args_[position_++]; }
  // Everything not taken yet; the cursor is then done.
  std::vector<std::string> TakeRest();

  // True, and the flag taken, when the front argument is exactly `name`
  // (also "--" for the end of the options).
  bool TakeFlag(std::string_view name);

  // The option `name` with its value at the front (see OptionMatch).
  OptionMatch TakeOption(std::string_view name, std::string& value);
  // The same, with a missing value turned into MissingValueMessage(name) in
  // `error`. True when the front argument was the option.
  bool TakeOption(std::string_view name, std::string& value, std::string& error);

 private:
  const std::vector<std::string>& args_;
  OptionValueForm form_;
  std::size_t position_ = 0;
};

// "--opt needs a value".
std::string MissingValueMessage(std::string_view name);

// An argument that starts with '-' and is not "-" alone (which commonly
// stands for a file name).
bool LooksLikeOption(std::string_view argument);

// Writes "<program>: <what>\n" and then `hint` (the program's pointer to
// its help) to `err`; returns kExitUsage.
int ReportUsageError(std::ostream& err, std::string_view program, std::string_view what,
                     std::string_view hint);

}  // namespace tellwyn
