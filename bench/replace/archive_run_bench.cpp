// One whole update run over an installation with claim archive folders,
// timed against plain copies of what it has to write.
//   archive_run_bench [claims, default 200000] [archive folders, default 10]
//                     [release, default 1.65.0.100] [folder]
// Writes a sample installation of the release whose claims (and their lines,
// payers and related records) are spread over the data directory and the
// archive folders (half below each archive root), then calls
// UpdateDatabaseStructures over it as the installer does. Prints the run's
// seconds, the bytes it wrote, the seconds of copying the same bytes with
// plain file copies (its backups once, each file it installed twice: the
// working copy and the installed one, flushed where the run flushes), and
// the run's peak resident memory. The folder (a fresh temporary one unless
// given) is left for a look when given.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../index/peak_memory.h"
#include "bench_site.h"
#include "tools/installation_writer.h"
#include "update_call.h"
#include "xbase/table_calls.h"

namespace {

namespace fs = std::filesystem;

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What identifies a file's content without reading it: a file the run put
// in place is a new file (a staged copy renamed) or written anew.
struct Stamp {
  ino_t inode = 0;
  off_t size = 0;
  long long mtime_ns = 0;
  bool operator==(const Stamp&) const = default;
};

std::map<std::string, Stamp> Stamps(const std::string& root) {
  std::map<std::string, Stamp> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    struct stat st{};
    if (!e.is_regular_file() || ::stat(e.path().c_str(), &st) != 0) continue;
    out[e.path().string()] = {st.st_ino, st.st_size,
                              static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
  }
  return out;
}

long ProcIo(const char* key) {
  std::ifstream io("/proc/self/io");
  std::string line;
  while (std::getline(io, line)) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::string(key).size());
  }
  return 0;
}

// A plain copy through a buffer, flushed to the disk when asked.
bool CopyFile(const std::string& from, const std::string& to, bool flush) {
  const int in = ::open(from.c_str(), O_RDONLY);
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  bool ok = in >= 0 && out >= 0;
  static char buffer[1 << 16];
  while (ok) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    ok = ::write(out, buffer, static_cast<std::size_t>(got)) == got;
  }
  if (ok && flush) ok = ::fdatasync(out) == 0;
  if (in >= 0) ::close(in);
  if (out >= 0) ::close(out);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tabmend;
  const long claims = argc > 1 ? std::atol(argv[1]) : 200000;
  const int archives = argc > 2 ? std::atoi(argv[2]) : 10;
  const std::string release_text = argc > 3 ? argv[3] : "1.65.0.100";
  bench::BenchSite site;
  const bool keep = argc > 4 && argv[4][0] != '\0';
  if (!site.Prepare("archive_run_bench", keep ? argv[4] : "", release_text)) return 1;
  const std::string& root = site.root;
  const tools::SchemaHistory& history = site.history;
  const engine::FirstUpdate& first = site.first;
  std::string error;
  // Each family's claim table lives in the data directory and in half of
  // the archive folders: the claims spread evenly over them.
  const int per_root = (archives + 1) / 2;
  const long per_table = claims / (2 * (1 + per_root));
  const auto written_at = std::chrono::steady_clock::now();
  xbase::Engine* engine = xbase::code4initP(platform::SystemOs());
  const bool written =
      tools::WriteCloneFolders(engine, history, root + "/server/", &error) &&
      tools::WriteDataTables(engine, history, root + "/data/", first.start, per_table, &error) &&
      tools::WriteArchiveFolders(engine, history, root + "/data/", first.start, per_root, per_table,
                                 &error);
  xbase::code4initUndo(engine);
  if (!written) {
    std::fprintf(stderr, "archive_run_bench: %s\n", error.c_str());
    return 1;
  }
  std::printf("installation of %s: %ld claims in each claim table of the data directory and of %d "
              "archive folders, written in %.2f s\n",
              release_text.c_str(), per_table, 2 * per_root, Since(written_at));
  bench::UpdateCall call(root, release_text);

  const std::map<std::string, Stamp> before = Stamps(root + "/data");
  // The peak from here on is the run's, not the generator's.
  std::ofstream("/proc/self/clear_refs") << "5";
  const long base_kb = bench::PeakKb();
  const long wrote_before = ProcIo("wchar:");
  const auto run_at = std::chrono::steady_clock::now();
  const int result = call.Run();
  const double run_seconds = Since(run_at);
  const long wrote = ProcIo("wchar:") - wrote_before;
  const long peak_kb = bench::PeakKb();
  if (result != 0) {
    std::fprintf(stderr, "archive_run_bench: the run failed: %s\n", call.Error());
    return 1;
  }

  // What the run had to write: every backup once; every file it installed
  // twice, as the working copy and as the live file.
  std::vector<std::string> backups, installed;
  if (fs::exists(root + "/install/update/backup")) {
    for (const auto& [path, stamp] : Stamps(root + "/install/update/backup")) backups.push_back(path);
  }
  for (const auto& [path, stamp] : Stamps(root + "/data")) {
    const auto old = before.find(path);
    if (old == before.end() || !(old->second == stamp)) installed.push_back(path);
  }
  const std::string scratch = root + "/copies";
  fs::create_directories(scratch);
  long copied = 0;
  int n = 0;
  const auto copy_at = std::chrono::steady_clock::now();
  bool ok = true;
  for (const std::string& path : backups) {
    ok = ok && CopyFile(path, scratch + "/" + std::to_string(n++), true);
    copied += static_cast<long>(fs::file_size(path));
  }
  for (const std::string& path : installed) {
    ok = ok && CopyFile(path, scratch + "/" + std::to_string(n++), false) &&
         CopyFile(path, scratch + "/" + std::to_string(n++), true);
    copied += 2 * static_cast<long>(fs::file_size(path));
  }
  const double copy_seconds = Since(copy_at);
  if (!ok) {
    std::fprintf(stderr, "archive_run_bench: the copies failed\n");
    return 1;
  }
  std::printf("whole run from %s over %d archive folders: %.2f s, %.1f MB written\n",
              release_text.c_str(), 2 * per_root, run_seconds, wrote / 1e6);
  std::printf("copying what it must write (%zu backups, %zu installed files twice, %.1f MB): "
              "%.2f s; run / copy = %.2f\n",
              backups.size(), installed.size(), copied / 1e6, copy_seconds,
              copy_seconds > 0 ? run_seconds / copy_seconds : 0.0);
  // The run writes more than the files it leaves (indexes grow page by
  // page, a table replaced twice is written twice): the same copies at the
  // rate measured, scaled to the bytes it really wrote.
  if (copied > 0) {
    const double scaled = copy_seconds * static_cast<double>(wrote) / static_cast<double>(copied);
    std::printf("copying as many bytes as it wrote: %.2f s; run / copy = %.2f\n", scaled,
                scaled > 0 ? run_seconds / scaled : 0.0);
  }
  std::printf("peak resident memory of the run: %.1f MB (%.1f MB before it)\n", peak_kb / 1024.0,
              base_kb / 1024.0);
  if (!keep) fs::remove_all(root);
  return 0;
}
