// The tabmend command: calls one entry the way the installer does and prints
// the failure text.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/check_command.h"
#include "cli/command_help.h"
#include "host/entries.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace {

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
    "\n"
    "tabmend COMMAND --help shows what one command does and takes.\n"
    "\n"
    "Options:\n"
    "  --version TEXT     (update) the installed release, e.g. 3.5.0.0, instead of the\n"
    "                     file version of QUILLON.EXE\n"
    "  --json             (check) print the findings as one JSON object\n"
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

struct Command {
  const char* name;
  Entry entry;
};

constexpr Command kCommands[] = {
    {"update", UpdateDatabaseStructures},
    {"reindex", ReindexAllDatabaseFiles},
    {"backup-revcodes", BackupRevenueCodeChargeData},
    {"restore-revcodes", RestoreRevenueCodeChargeData},
    {"check", nullptr},  // the command's own read-only check, no entry
};

int Usage(const std::string& problem) {
  std::fprintf(stderr, "tabmend: %s\n(see tabmend --help)\n", problem.c_str());
  return 2;
}

#if !defined(_WIN32)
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

int main(int argc, char** argv) {
  const Command* command = nullptr;
  std::string version;
  bool have_version = false;
  bool help = false, json = false;
  std::string registry, server, install, data;

  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--json") {
      json = true;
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
  if (help) {
    std::fputs(command == nullptr ? kHelp : tabmend::cli::CommandHelp(command->name).c_str(), stdout);
    return 0;
  }
  if (command == nullptr) return Usage("no command given");
  const bool check = command->entry == nullptr;
  if (json && !check) return Usage("--json is an option of check only");

#if !defined(_WIN32)
  std::string temp_registry;
  if (!server.empty() || !install.empty() || !data.empty()) {
    if (!registry.empty()) return Usage("--registry and --server/--install/--data exclude each other");
    const char* temp = std::getenv("TMPDIR");
    const std::string folder = temp != nullptr && *temp != '\0' ? temp : "/tmp";
    std::string pattern = folder + "/tabmend-registry-XXXXXX";
    char* name = pattern.data();
    int fd = ::mkstemp(name);
    if (fd < 0) return Usage("cannot write a temporary registry file in " + folder);
    std::string text = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Tessaro\\Quillon\\General]\r\n";
    if (!server.empty()) text += "\"ServerDirectory\"=" + RegQuote(server) + "\r\n";
    if (!install.empty()) text += "\"InstallDirectory\"=" + RegQuote(install) + "\r\n";
    if (!data.empty()) text += "\"DataDirectory\"=" + RegQuote(data) + "\r\n";
    bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    temp_registry = name;
    if (!written) {
      ::unlink(name);
      return Usage("cannot write a temporary registry file in " + folder);
    }
    registry = temp_registry;
  }
  if (!registry.empty()) ::setenv("TABMEND_REGISTRY", registry.c_str(), 1);
#endif

  // A parameter block as the installer lays it out, with room to spare.
  constexpr int kSlots = 8, kNameSize = 64, kValueSize = 4096;
  std::vector<char> names(kSlots * kNameSize, '\0');
  std::vector<char> values(kSlots * kValueSize, '\0');
  tabmend::host::HostParams params{};
  params.NameSize = kNameSize;
  params.ValueSize = kValueSize;
  params.VariableCount = 0;
  params.VariableNames = names.data();
  params.VariableValues = values.data();
  params.VersionText = have_version ? version.c_str() : nullptr;

  const std::int32_t result =
      check ? tabmend::cli::RunCheckCommand(version, json) : command->entry(&params);

#if !defined(_WIN32)
  if (!temp_registry.empty()) ::unlink(temp_registry.c_str());
#endif

  if (result == 0 || check) return result;
  std::string text;
  for (int i = 0; i < params.VariableCount && i < kSlots; ++i) {
    if (std::strcmp(&names[i * kNameSize], "%TABMEND_ERR%") == 0) text = &values[i * kValueSize];
  }
  std::fprintf(stderr, "%s\n", text.empty() ? "tabmend: the operation failed" : text.c_str());
  return 1;
}
