// The help text of each command of `tabmend`, as `tabmend COMMAND --help`
// prints it.
#pragma once

#include <string>

namespace tabmend::cli {

// The text for `command`; empty for a name that is no command.
std::string CommandHelp(const std::string& command);

}  // namespace tabmend::cli
