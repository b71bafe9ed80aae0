// tabmend-sample: writes a sample installation of an older release, to try
// `tabmend update` on. See --help.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/release_table.h"
#include "engine/release_text.h"
#include "context/directories.h"
#include "tools/installation_writer.h"
#include "tools/version_exe.h"
#include "xbase/table_calls.h"

namespace {

// The defaults named in this text are set separately by the initial values in main, so both places
// must change together.
constexpr const char* kHelp =
    "usage: tabmend-sample --out DIR (--release X.Y.Z.W | --before NNNN) [OPTIONS]\n"
    "\n"
    "Writes DIR/server (with update/clone/updtNNNN), DIR/install (with QUILLON.INI,\n"
    "the table list of the reindex entry) and DIR/data: the data tables stand as\n"
    "they did in that release (or before update NNNN), with made-up records and\n"
    "one deleted record each. With --release, DIR/server also gets a QUILLON.EXE\n"
    "whose file version is that release. A table that an update with a conversion\n"
    "this build does not have yet would change is written as it stands after that\n"
    "update (such an update stops a run while a table needs it).\n"
    "With --archives, DIR/data also gets claim archive folders: N sub-folders\n"
    "(2001, 2002, ...) below archub92, holding the institutional claim tables\n"
    "(bc...), and below arch1500, holding the professional ones (bs...), in the\n"
    "same structure as the data tables.\n"
    "\n"
    "Options:\n"
    "  --records N          records per data table (default 3)\n"
    "  --archives N         claim archive folders below each archive root (default 0)\n"
    "  --archive-records N  records per archive table (default: as --records)\n"
    "  --history FILE       the schema history (default: the one in the source tree)\n";

// A count of 0 or more; false for anything else.
bool Count(const std::string& text, long* out) {
  char* end = nullptr;
  // strtol stops at the first character it cannot use and leaves `end` there, so "12x" is refused
  // because `end` points at the "x".
  const long n = std::strtol(text.c_str(), &end, 10);
  // Empty text needs its own test: strtol would return 0 with `end` at the terminator, which looks
  // like a valid 0. On failure *out is not touched.
  if (text.empty() || *end != '\0' || n < 0) return false;
  *out = n;
  return true;
}

// Returns the exit status, so main can report and leave in one statement. Status 2 marks a bad
// command line, while failures during the work end with 1.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "tabmend-sample: %s\n(see tabmend-sample --help)\n", problem.c_str());
  return 2;
}

}  // namespace

// Settles the whole command line before touching the disk: arguments, then the update number, then
// the history. Only after that come the folders, the optional program file and the tables.
int main(int argc, char** argv) {
  using namespace tabmend;
  std::string out, release_text, history_path = TABMEND_SCHEMA_HISTORY;
  engine::ReleaseNumber release;
  int before = 0;
  // The -1 means that --archive-records was not given. Count never yields a negative number, so it
  // cannot be confused with an explicit 0.
  long records = 3, archives = 0, archive_records = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the following argument and moves i past it, so the loop does not read the value as an
    // option. It does not look at the text, so a value may itself start with "--".
    auto value = [&](std::string* v) {
      if (i + 1 >= argc) return false;
      *v = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--help") {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (arg == "--out") {
      if (!value(&out)) return Usage("--out needs a directory");
    } else if (arg == "--release") {
      if (!value(&release_text)) return Usage("--release needs a release");
    } else if (arg == "--before") {
      if (!value(&v)) return Usage("--before needs an update number");
      // atoi gives 0 for text that does not start with a number, and the check for a positive
      // `before` further down then refuses it.
      before = std::atoi(v.c_str());
    } else if (arg == "--records") {
      if (!value(&v) || !Count(v, &records)) return Usage("--records needs a count");
    } else if (arg == "--archives") {
      // The upper bound also keeps the later cast of the count to int within range.
      if (!value(&v) || !Count(v, &archives) || archives > 9999) {
        return Usage("--archives needs a count up to 9999");
      }
    } else if (arg == "--archive-records") {
      if (!value(&v) || !Count(v, &archive_records)) return Usage("--archive-records needs a count");
    } else if (arg == "--history") {
      if (!value(&history_path)) return Usage("--history needs a file");
    } else {
      return Usage("unknown argument " + arg);
    }
  }
  if (out.empty()) return Usage("--out is required");
  // A release replaces whatever --before gave, regardless of the order of the two options.
  if (!release_text.empty()) {
    if (!engine::ParseReleaseText(release_text, &release)) return Usage("no release: " + release_text);
    engine::FirstUpdate first = engine::FirstUpdateFor(release);
    if (first.kind == engine::FirstUpdate::kUnlisted) return Usage("unlisted release " + release_text);
    // A listed release without a first update to start from gets 10000, which lies above the
    // four-digit update numbers, so the tables are taken as they stand after those updates.
    before = first.kind == engine::FirstUpdate::kStart ? first.start : 10000;
  }
  if (before <= 0) return Usage("--release or --before is required");

  tools::SchemaHistory history;
  std::string error;
  if (!history.Load(history_path, &error)) {
    std::fprintf(stderr, "tabmend-sample: %s\n", error.c_str());
    return 1;
  }
  platform::Os& os = platform::SystemOs();
  // The trailing separator is needed because the paths below are made by plain joining.
  const std::string root = context::AddTrailingBackslash(out);
  for (const char* dir : {"server\\", "install\\", "data\\"}) {
    if (!context::MakeDirectoryPath(os, root + dir)) {
      std::fprintf(stderr, "tabmend-sample: cannot create %s%s\n", root.c_str(), dir);
      return 1;
    }
  }
  // `release` is filled in only when --release was given, so with --before alone there is no
  // version to write.
  if (!release_text.empty() && !os.WriteTextFile(root + "server\\QUILLON.EXE",
                                                 tools::VersionOnlyExe(release))) {
    std::fprintf(stderr, "tabmend-sample: cannot write %sserver\\QUILLON.EXE\n", root.c_str());
    return 1;
  }
  xbase::Engine* engine = xbase::code4initP(os);
  // The && chain stops at the first writer that fails, so `error` holds that writer's message and
  // no later one runs.
  bool ok = engine != nullptr &&
            tools::WriteCloneFolders(engine, history, root + "server\\", &error) &&
            tools::WriteDataTables(engine, history, root + "data\\", before, records, &error) &&
            tools::WriteConfigFile(os, history, root + "install\\", before, &error) &&
            tools::WriteArchiveFolders(engine, history, root + "data\\", before,
                                       static_cast<int>(archives),
                                       archive_records < 0 ? records : archive_records, &error);
  // The engine is released before the result is looked at, so success and failure both pass
  // through here.
  if (engine != nullptr) xbase::code4initUndo(engine);
  if (!ok) {
    std::fprintf(stderr, "tabmend-sample: %s\n", error.c_str());
    return 1;
  }
  std::printf("wrote %s: data tables as before update %04d\n", out.c_str(), before);
  return 0;
}
