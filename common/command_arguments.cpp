/*
 * Walks a borrowed argument vector by index. The Take methods consume arguments only when they
 * match, so a caller can try each known flag and option in turn at the same front before treating
 * the argument as positional.
 */
#include "common/command_arguments.h"

namespace tellwyn {

std::vector<std::string> ArgumentCursor::TakeRest() {
  std::vector<std::string> rest(args_.begin() + static_cast<std::ptrdiff_t>(position_), args_.end());
  position_ = args_.size();
  return rest;
}

bool ArgumentCursor::TakeFlag(std::string_view name) {
  if (Done() || Peek() != name) return false;
  ++position_;
  return true;
}

OptionMatch ArgumentCursor::TakeOption(std::string_view name, std::string& value) {
  if (Done()) return OptionMatch::kOtherArgument;
  const std::string& front = Peek();
  if (front == name) {
    ++position_;
    if (Done()) return OptionMatch::kValueMissing;
    value = Take();
    return OptionMatch::kValue;
  }
  // The equals form needs '=' right after the name. With --out, --out=a.txt gives a.txt, --out=
  // gives an empty value, and --output counts as another argument.
  if (form_ == OptionValueForm::kNextArgumentOrEquals && front.size() > name.size() &&
      front.compare(0, name.size(), name) == 0 && front[name.size()] == '=') {
    value = front.substr(name.size() + 1);
    ++position_;
    return OptionMatch::kValue;
  }
  return OptionMatch::kOtherArgument;
}

bool ArgumentCursor::TakeOption(std::string_view name, std::string& value, std::string& error) {
  const OptionMatch match = TakeOption(name, value);
  if (match == OptionMatch::kValueMissing) error = MissingValueMessage(name);
  // True also when the value is missing, so the caller stops trying other options; `error` is set
  // only in that case.
  return match != OptionMatch::kOtherArgument;
}

std::string MissingValueMessage(std::string_view name) {
  return std::string(name) + " needs a value";
}

bool LooksLikeOption(std::string_view argument) {
  return !argument.empty() && argument[0] == '-' && argument != "-";
}

int ReportUsageError(std::ostream& err, std::string_view program, std::string_view what,
                     std::string_view hint) {
  err << program << ": " << what << "\n" << hint;
  return kExitUsage;
}

}  // namespace tellwyn
