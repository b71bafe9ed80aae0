// The tabmend command: calls one entry the way the installer does and prints
// the failure text.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/check_command.h"
#include "cli/command_help.h"
#include "cli/plan_command.h"
#include "cli/run_progress.h"
#include "host/entries.h"
#include "host/observed_entries.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace {

// Shown for --help without a command; with one, CommandHelp supplies the text. The options under
// the #if are those that the parser in main accepts under the same condition.
constexpr const char* kHelp =
    "usage: tabmend COMMAND [OPTIONS]\n"
    "\n"
    "Commands (each calls the library entry of the same purpose):\n"
    "  update             bring every table up to the structure of the installed release\n"
    "  reindex            repair damaged table headers and rebuild every index\n"
    "  backup-revcodes    save the revenue code charges to the private text file\n"
    "  restore-revcodes   load the revenue code charges back into the revenue code table\n"
    "  check              look at every table without changing anything and say what\n"
    "                     is wrong and what to run about it (not a library entry)\n"
    "  plan               say what update would do, changing nothing (not a library entry)\n"
    "\n"
    "tabmend COMMAND --help shows what one command does and takes.\n"
    "\n"
    "Options:\n"
    "  --version TEXT     (update, plan, check) the installed release, e.g. 3.5.0.0,\n"
    "                     instead of the file version of QUILLON.EXE\n"
    "  --json             (update, plan, check) print the outcome as one JSON object\n"
    "  --quiet            (update, reindex) print no progress and no summary\n"
#if !defined(_WIN32)
    "  --registry FILE    read the installation's directories from this registry export\n"
    "                     file (REGEDIT4 or version 5 format) instead of $TABMEND_REGISTRY\n"
    "  --server DIR --install DIR --data DIR\n"
    "                     use these directories; a temporary registry file holding them\n"
    "                     is written in $TMPDIR (or /tmp) and removed again\n"
#endif
    "  --help             show this text\n"
    "\n"
    "The directories are read from HKEY_CURRENT_USER\\Software\\Tessaro\\Quillon\\General\n"
    "(values ServerDirectory, InstallDirectory, DataDirectory).\n"
    "Exit status: 0 on success; 1 on failure, with the failure text on standard error;\n"
    "2 on a usage error.\n";

using Entry = std::int32_t(TABMEND_CALL*)(tabmend::host::HostParams*);

// How a command runs: through its entry as the installer calls it, through
// the entry with the command's progress, or as the command's own look.
enum class Way { kEntry, kObserved, kCheck, kPlan };

// One row of the command line's table: what to call and which options to let through. main refuses
// --json and --quiet by these flags before anything runs.
struct Command {
  const char* name;
  // Null for the commands that run as their own look; the switch in main must not call it for
  // those.
  Entry entry;
  Way way;
  bool json;   // takes --json
  bool quiet;  // takes --quiet
};

// A name added here also needs a row in command_help.cpp, or its --help prints nothing. A further
// kObserved command needs more than a row: main tells update from reindex by comparing the entry,
// and takes whatever is not update for reindex.
constexpr Command kCommands[] = {
    {"update", UpdateDatabaseStructures, Way::kObserved, true, true},
    {"reindex", ReindexAllDatabaseFiles, Way::kObserved, false, true},
    {"backup-revcodes", BackupRevenueCodeChargeData, Way::kEntry, false, false},
    {"restore-revcodes", RestoreRevenueCodeChargeData, Way::kEntry, false, false},
    {"check", nullptr, Way::kCheck, true, false},
    {"plan", nullptr, Way::kPlan, true, false},
};

// Returns the exit status for a usage error, so that main can print the problem and leave in one
// statement.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "tabmend: %s\n(see tabmend --help)\n", problem.c_str());
  return 2;
}

#if !defined(_WIN32)
// Quotes a value for a registry export file, where backslash and quote are escaped by a backslash:
// C:\data becomes "C:\\data".
std::string RegQuote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}
#endif

}  // namespace

// Runs in fixed steps: read the arguments, settle help and usage errors, point the registry
// variable at the wanted file, run the command, remove the temporary file, and only then report.
int main(int argc, char** argv) {
  const Command* command = nullptr;
  std::string version;
  bool have_version = false;
  bool help = false, json = false, quiet = false;
  std::string registry, server, install, data;

  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the following argument as the option's value, whatever it looks like, and moves i on
    // so that the loop does not read it again as an option or command. False when the line ends
    // first.
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--json") {
      json = true;
    } else if (arg == "--quiet" || arg == "-q") {
      quiet = true;
    } else if (arg == "--version") {
      if (!value(&version)) return Usage("--version needs a text");
      have_version = true;
#if !defined(_WIN32)
    } else if (arg == "--registry") {
      if (!value(&registry)) return Usage("--registry needs a file");
    } else if (arg == "--server") {
      if (!value(&server)) return Usage("--server needs a directory");
    } else if (arg == "--install") {
      if (!value(&install)) return Usage("--install needs a directory");
    } else if (arg == "--data") {
      if (!value(&data)) return Usage("--data needs a directory");
#endif
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage("unknown option " + arg);
    } else if (command != nullptr) {
      return Usage("only one command at a time");
    } else {
      for (const Command& c : kCommands) {
        if (arg == c.name) command = &c;
      }
      if (command == nullptr) return Usage("unknown command " + arg);
    }
  }
  // Looked at only after the whole line has been read, so an unknown option still gives 2 even
  // beside --help, and a command named after --help still gets its own text.
  if (help) {
    // The string from CommandHelp is a temporary that lives until the end of this statement; its
    // pointer must not be kept beyond it.
    std::fputs(command == nullptr ? kHelp : tabmend::cli::CommandHelp(command->name).c_str(), stdout);
    return 0;
  }
  if (command == nullptr) return Usage("no command given");
  if (json && !command->json) return Usage(std::string("--json is not an option of ") + command->name);
  if (quiet && !command->quiet) return Usage(std::string("--quiet is not an option of ") + command->name);

#if !defined(_WIN32)
  std::string temp_registry;
  // One folder is enough to get a temporary registry file, and only those given are written to it.
  // An empty value counts as not given.
  if (!server.empty() || !install.empty() || !data.empty()) {
    if (!registry.empty()) return Usage("--registry and --server/--install/--data exclude each other");
    const char* temp = std::getenv("TMPDIR");
    const std::string folder = temp != nullptr && *temp != '\0' ? temp : "/tmp";
    std::string pattern = folder + "/tabmend-registry-XXXXXX";
    char* name = pattern.data();
    // mkstemp writes the chosen name over the X's, so it needs the writable buffer of pattern, and
    // name points into that.
    int fd = ::mkstemp(name);
    if (fd < 0) return Usage("cannot write a temporary registry file in " + folder);
    std::string text = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Tessaro\\Quillon\\General]\r\n";
    if (!server.empty()) text += "\"ServerDirectory\"=" + RegQuote(server) + "\r\n";
    if (!install.empty()) text += "\"InstallDirectory\"=" + RegQuote(install) + "\r\n";
    if (!data.empty()) text += "\"DataDirectory\"=" + RegQuote(data) + "\r\n";
    // A short write counts as a failure too, since half an export file would name the wrong
    // folders or none.
    bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    // Copied because pattern ends with this block, while the name is needed for the removal after
    // the run. From here to that removal there must be no return that leaves the file behind.
    temp_registry = name;
    if (!written) {
      ::unlink(name);
      return Usage("cannot write a temporary registry file in " + folder);
    }
    registry = temp_registry;
  }
  // Replaces a value already in the environment, and has to come before the command runs and looks
  // up its folders.
  if (!registry.empty()) ::setenv("TABMEND_REGISTRY", registry.c_str(), 1);
#endif

  // A parameter block as the installer lays it out, with room to spare.
  constexpr int kSlots = 8, kNameSize = 64, kValueSize = 4096;
  // Slots of fixed width laid end to end: variable 3 has its name at byte 192 and its value at
  // byte 12288. The vectors have to outlive the call, as params only points into them.
  std::vector<char> names(kSlots * kNameSize, '\0');
  std::vector<char> values(kSlots * kValueSize, '\0');
  tabmend::host::HostParams params{};
  params.NameSize = kNameSize;
  params.ValueSize = kValueSize;
  params.VariableCount = 0;
  params.VariableNames = names.data();
  params.VariableValues = values.data();
  // Null means that no version was given, while --version "" passes an empty text. RunCheckCommand
  // and RunPlanCommand get the string itself, in which the two look the same.
  params.VersionText = have_version ? version.c_str() : nullptr;

  // Progress lines and the summary go to standard output, unless it carries
  // the JSON; the bar only ever to a terminal.
  const bool own = command->way == Way::kCheck || command->way == Way::kPlan;
  tabmend::cli::RunProgress progress(quiet || json ? nullptr : stdout,
                                     !quiet && tabmend::cli::StderrIsTerminal());
  std::int32_t result = 0;
  switch (command->way) {
    case Way::kCheck: result = tabmend::cli::RunCheckCommand(version, json); break;
    case Way::kPlan: result = tabmend::cli::RunPlanCommand(version, json); break;
    case Way::kEntry: result = command->entry(&params); break;
    case Way::kObserved:
      result = command->entry == UpdateDatabaseStructures
                   ? tabmend::host::ObservedUpdateDatabaseStructures(&params, &progress)
                   : tabmend::host::ObservedReindexAllDatabaseFiles(&params, &progress);
      break;
  }

#if !defined(_WIN32)
  // Done for success and failure alike, and before the first return after the run.
  if (!temp_registry.empty()) ::unlink(temp_registry.c_str());
#endif

  // The check and plan commands have done their own printing, and their result is already the exit
  // status.
  if (own) return result;
  std::string text;
  if (result != 0) {
    // The count comes back from the entry, so it is held to the eight slots that exist here. A
    // later slot of the same name wins over an earlier one.
    for (int i = 0; i < params.VariableCount && i < kSlots; ++i) {
      if (std::strcmp(&names[i * kNameSize], "%TABMEND_ERR%") == 0) text = &values[i * kValueSize];
    }
    // A failure without a text still has to say something on standard error.
    if (text.empty()) text = "tabmend: the operation failed";
  }
  if (command->way == Way::kObserved) {
    const bool update = command->entry == UpdateDatabaseStructures;
    // Tested before quiet, so update --json --quiet still prints its object. Only update gets here
    // with json set, as reindex has refused it above.
    if (json) {
      progress.PrintUpdateJson(stdout, result == 0, text);
    } else if (!quiet && update) {
      progress.PrintUpdateSummary(stdout, result == 0, text);
    } else if (!quiet) {
      progress.PrintReindexSummary(stdout, result == 0);
    }
  }
  if (result == 0) return 0;
  // The entry's own text, unchanged, as the installer would show it.
  std::fprintf(stderr, "%s\n", text.c_str());
  // Whatever nonzero number the entry gave, the exit status is 1, which keeps 2 for usage errors.
  return 1;
}
