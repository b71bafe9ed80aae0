/*
 * Answers `tabmend COMMAND --help` from a table of fixed texts. CommandHelp looks the name up and
 * joins the row's own text to a closing part that the commands share, so the folder options are
 * described in one place. main calls it with a name from its own command table, which means that
 * the names in both tables have to agree: a command without a row here gets an empty text, and
 * main would print nothing and still exit with 0.
 */
#include "cli/command_help.h"

namespace tabmend::cli {

namespace {

// Both members point to string literals, which last for the whole run, so a row owns nothing and
// the table can be constexpr.
struct HelpRow {
  // Compared exactly, case included, so it is spelled as in kCommands of main.cpp.
  const char* command;
  // Holds what is particular to the command and ends its last line with a newline, since kCommon
  // is put straight behind it.
  const char* text;
};

// The order of the rows does not matter to the lookup. The options named in a text are plain words
// that nothing ties to the json and quiet flags of kCommands in main.cpp: a flag changed there
// needs its usage line and paragraph changed here too. A text is one literal joined from adjacent
// pieces, so a comma belongs only after the name and after the last piece; one between two pieces
// would start a further initializer and not compile.
constexpr HelpRow kHelp[] = {
    {"update",
     "usage: tabmend update [--version TEXT] [--json] [--quiet]\n"
     "\n"
     "Brings every table up to the structure of the installed release, as the\n"
     "installer does after installing it (entry UpdateDatabaseStructures). Every\n"
     "table it replaces is backed up first below InstallDirectory\\update\\backup;\n"
     "a failed run puts them all back.\n"
     "\n"
     "Prints one line per update that replaced tables (its number, the tables,\n"
     "the folders, the records carried and the time), a bar during long copies\n"
     "when standard error is a terminal, and a summary. When the run fails it\n"
     "says which update stopped it, what was put back and where the backups are;\n"
     "the entry's own failure text goes to standard error.\n"
     "\n"
     "  --version TEXT     the installed release, e.g. 3.5.0.0, instead of the file\n"
     "                     version of QUILLON.EXE in the server folder\n"
     "  --json             print the outcome as one JSON object (see the manual page)\n"
     "                     instead of the lines and the summary\n"
     "  --quiet            print no lines and no summary\n"
     "\n"
     "Exit status: 0 on success, 1 on failure (the failure text on standard\n"
     "error), 2 on a usage error.\n"},
    {"plan",
     "usage: tabmend plan [--version TEXT] [--json]\n"
     "\n"
     "Tells what update would do, without changing, creating or deleting a file\n"
     "or folder: the installed release and where it came from, the first update,\n"
     "and for every update from there whether it is needed, and in which folders\n"
     "with which tables and record counts; or that it would fail, with the text\n"
     "the run would give, where that is known without writing (a missing table,\n"
     "clone table or index). Updates after one that an earlier update of the\n"
     "plan replaces are judged on the table that earlier update puts in.\n"
     "\n"
     "  --version TEXT     the installed release, as for update\n"
     "  --json             print the plan as one JSON object (see the manual page)\n"
     "\n"
     "Exit status: 0 when the run would succeed, 1 when the plan foresees its\n"
     "failure, 2 on a usage error.\n"},
    {"reindex",
     "usage: tabmend reindex [--quiet]\n"
     "\n"
     "Mends the header of every table that QUILLON.INI lists and of every claim\n"
     "archive table where the file's size shows a recognised kind of damage, and\n"
     "rebuilds each table's index (entry ReindexAllDatabaseFiles). Stops at the\n"
     "first table it cannot find or reindex.\n"
     "\n"
     "Prints one line per table reindexed and a summary; --quiet prints none.\n"
     "\n"
     "Exit status: 0 on success, 1 on failure (the failure text on standard\n"
     "error), 2 on a usage error.\n"},
    {"backup-revcodes",
     "usage: tabmend backup-revcodes\n"
     "\n"
     "Saves the revenue code charges to InstallDirectory\\private\\revupdmp.txt\n"
     "(entry BackupRevenueCodeChargeData).\n"
     "\n"
     "Exit status: 0 on success, 1 on failure (the failure text on standard\n"
     "error), 2 on a usage error.\n"},
    {"restore-revcodes",
     "usage: tabmend restore-revcodes\n"
     "\n"
     "Loads the revenue code charges saved by backup-revcodes back into the\n"
     "revenue code table (entry RestoreRevenueCodeChargeData).\n"
     "\n"
     "Exit status: 0 on success, 1 on failure (the failure text on standard\n"
     "error), 2 on a usage error.\n"},
    {"check",
     "usage: tabmend check [--version TEXT] [--json]\n"
     "\n"
     "Looks at every table of the installation without changing anything: the\n"
     "tables QUILLON.INI lists, the data folder's other tables and every table of\n"
     "the claim archive folders below archub92 and arch1500. For each it tells\n"
     "whether the header agrees with the file's size, every record and memo can\n"
     "be read, and every tag of its index holds exactly the keys of the records,\n"
     "in order; and which tables are older than the installed release expects.\n"
     "Prints one line per problem, naming the table and what to run about it\n"
     "(`tabmend reindex`, `tabmend update`, or a restore from a backup), then a\n"
     "summary. Nothing is written: every file is opened to be read only, and no\n"
     "folder is created.\n"
     "\n"
     "  --version TEXT     the installed release, instead of the file version of\n"
     "                     QUILLON.EXE, as for update\n"
     "  --json             print the findings as one JSON object (see the manual page)\n"
     "\n"
     "Exit status: 0 when everything is sound, 1 when a problem was found, 2 on a\n"
     "usage error.\n"},
};

// Opens with a newline because the row's text has already ended its last line, so this one makes
// the blank line between them. The #if takes pieces out of the middle of a chain of adjacent
// literals, and on Windows only the blank line and the registry line remain. main.cpp accepts the
// folder options under the same condition, and the two have to change together.
constexpr const char* kCommon =
    "\n"
#if !defined(_WIN32)
    "  --registry FILE    read the folders from this registry export file instead\n"
    "                     of $TABMEND_REGISTRY\n"
    "  --server DIR --install DIR --data DIR\n"
    "                     use these folders instead of a registry file\n"
#endif
    "The folders come from HKEY_CURRENT_USER\\Software\\Tessaro\\Quillon\\General.\n";

}  // namespace

std::string CommandHelp(const std::string& command) {
  for (const HelpRow& row : kHelp) {
    // The row's text is made a std::string first, as two char pointers cannot be added. The result
    // is a fresh copy that the caller owns.
    if (command == row.command) return std::string(row.text) + kCommon;
  }
  return "";
}

}  // namespace tabmend::cli
