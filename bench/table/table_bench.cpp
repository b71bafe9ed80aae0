// Speed of the table engine against plain sequential I/O of the same bytes.
//   table_bench [records [folder]]
// Appends and fills `records` records of about 300 bytes (one memo field,
// a memo text on every 100th record), scans them reading every field, and
// copies them field by field into a second table; then writes and reads a
// file of the table's size in 1 MiB blocks, two ways:
//   page cache   write and read of the bytes through the file system into
//                and out of the page cache (what the engine itself pays,
//                since it does not sync on Linux): the strict floor
//   dd-like      write with fdatasync at the end (dd conv=fdatasync), and
//                read after the file's pages were dropped from the cache
//                (posix_fadvise DONTNEED): what a copy to and from the disk costs
// Prints records per second, the ratio to both floors, and the peak resident
// memory after each phase.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/os.h"
#include "xbase/table_calls.h"

using namespace tabmend;
using namespace tabmend::xbase;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

long PeakRssKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

const std::vector<FieldSpec> kFields = {
    {"NAME", 'C', 50, 0},  {"ADDRESS", 'C', 50, 0}, {"CITY", 'C', 30, 0},  {"ZIP", 'C', 10, 0},
    {"AMOUNT1", 'N', 12, 2}, {"AMOUNT2", 'N', 12, 2}, {"AMOUNT3", 'N', 12, 2}, {"AMOUNT4", 'N', 12, 2},
    {"COUNT", 'N', 8, 0},  {"FROM", 'D', 8, 0},     {"TO", 'D', 8, 0},     {"FLAG", 'L', 1, 0},
    {"REMARK", 'C', 60, 0}, {"CODE", 'C', 20, 0},   {"NOTES", 'M', 10, 0},
};

bool Fill(Table* t, long i) {
  if (d4appendBlank(t) != 0) return false;
  const std::string n = std::to_string(i);
  f4assign(d4fieldJ(t, 1), "Name " + n);
  f4assign(d4fieldJ(t, 2), n + " Some Street");
  f4assign(d4fieldJ(t, 3), "Springfield");
  f4assign(d4fieldJ(t, 4), "12345");
  for (int j = 5; j <= 8; ++j) f4assignDouble(d4fieldJ(t, j), static_cast<double>(i % 100000) / 100.0 + j);
  f4assignInt(d4fieldJ(t, 9), i);
  f4assign(d4fieldJ(t, 10), "20240101");
  f4assign(d4fieldJ(t, 11), "20241231");
  f4assign(d4fieldJ(t, 12), i % 2 ? "T" : "F");
  f4assign(d4fieldJ(t, 13), "A remark that fills part of the field");
  f4assign(d4fieldJ(t, 14), "CODE" + n);
  if (i % 100 == 0) f4memoAssign(d4fieldJ(t, 15), "Memo text of record " + n + "\r\nsecond line");
  return d4writeLow(t, d4recNoLow(t), 0, 1) == 0;
}

struct Floor {
  double write_s;
  double read_s;
};

// Plain sequential I/O in 1 MiB blocks: write a new file of `bytes` bytes,
// and read the finished table file `table` (what cp of it costs).
Floor PlainIo(platform::Os& os, const std::string& scratch, const std::string& table, std::uint64_t bytes,
              std::size_t* sink) {
  std::vector<char> block(1 << 20, 'x');
  Floor f{};
  auto start = Clock::now();
  {
    auto file = os.OpenFile(scratch, platform::OpenMode::kCreate, platform::Share::kAll, nullptr);
    for (std::uint64_t at = 0; at < bytes; at += block.size()) {
      file->WriteAt(at, block.data(), static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), bytes - at)));
    }
    file->Flush();
  }
  f.write_s = Seconds(start);
  os.RemoveFile(scratch);
  start = Clock::now();
  {
    auto file = os.OpenFile(table, platform::OpenMode::kRead, platform::Share::kAll, nullptr);
    std::size_t got = 0;
    for (std::uint64_t at = 0; at < bytes; at += block.size()) {
      file->ReadAt(at, block.data(), block.size(), &got);
      *sink += got;
    }
  }
  f.read_s = Seconds(start);
  return f;
}

// The dd-like floor: plain POSIX calls, as dd would make them.
Floor DdIo(const std::string& scratch, const std::string& table, std::uint64_t bytes, std::size_t* sink) {
  std::vector<char> block(1 << 20, 'x');
  Floor f{};
  auto start = Clock::now();
  int fd = ::open(scratch.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  for (std::uint64_t at = 0; fd >= 0 && at < bytes; at += block.size()) {
    if (::write(fd, block.data(), static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), bytes - at))) < 0) break;
  }
  if (fd >= 0) {
    ::fdatasync(fd);
    ::close(fd);
  }
  f.write_s = Seconds(start);
  ::unlink(scratch.c_str());
  fd = ::open(table.c_str(), O_RDONLY);
  if (fd >= 0) {
    ::fdatasync(fd);  // dirty pages cannot be dropped
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  }
  start = Clock::now();
  for (ssize_t got = 1; fd >= 0 && got > 0;) {
    got = ::read(fd, block.data(), block.size());
    if (got > 0) *sink += static_cast<std::size_t>(got);
  }
  if (fd >= 0) ::close(fd);
  f.read_s = Seconds(start);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const long records = argc > 1 ? std::atol(argv[1]) : 1000000;
  const std::string folder = argc > 2 ? argv[2] : ".";
  const std::string a = folder + "/bench_a.dbf", b = folder + "/bench_b.dbf", plain = folder + "/bench_plain.bin";
  platform::Os& os = platform::SystemOs();
  Engine* engine = code4initP(os);
  code4autoOpen(engine, 0);
  code4accessMode(engine, 1);
  code4optimizeWrite(engine, -1);

  std::size_t sink = 0;
  auto start = Clock::now();
  Table* t = d4create(engine, a, kFields);
  if (t == nullptr) {
    std::fprintf(stderr, "create failed: %s\n", error4text(engine, engine->error_code).c_str());
    return 1;
  }
  for (long i = 1; i <= records; ++i) {
    if (!Fill(t, i)) {
      std::fprintf(stderr, "append failed: %s\n", error4text(engine, engine->error_code).c_str());
      return 1;
    }
  }
  if (d4close(t) != 0) return 1;
  const double append_s = Seconds(start);
  const long rss_append = PeakRssKiB();

  start = Clock::now();
  t = d4open(engine, a);
  long seen = 0;
  for (int rc = d4top(t); rc == r4success; rc = d4skip(t, 1), ++seen) {
    for (int j = 1; j <= d4numFields(t); ++j) {
      Field* f = d4fieldJ(t, j);
      switch (f4type(f)) {
        case 'N': sink += static_cast<std::size_t>(f4double2(f)); break;
        default: sink += f4view(f).size();
      }
    }
  }
  d4close(t);
  const double scan_s = Seconds(start);
  const long rss_scan = PeakRssKiB();
  if (seen != records) {
    std::fprintf(stderr, "scan saw %ld of %ld records\n", seen, records);
    return 1;
  }

  start = Clock::now();
  Table* src = d4open(engine, a);
  Table* dst = d4create(engine, b, kFields);
  std::vector<std::pair<Field*, Field*>> map;
  for (int j = 1; j <= d4numFields(src); ++j) map.emplace_back(d4fieldJ(src, j), d4field(dst, f4name(d4fieldJ(src, j))));
  for (int rc = d4top(src); rc == r4success; rc = d4skip(src, 1)) {
    if (d4deleted(src)) continue;
    if (d4appendBlank(dst) != 0) return 1;
    for (auto& [s, d] : map) {
      if (f4type(s) == 'M') {
        f4memoAssign(d, f4memoStr(s));
      } else {
        f4assignField(d, s);
      }
    }
    if (d4writeLow(dst, d4recNoLow(dst), 0, 1) != 0) return 1;
  }
  d4close(src);
  d4close(dst);
  const double copy_s = Seconds(start);
  const long rss_copy = PeakRssKiB();

  // The floor, measured twice in the same state of the system; the faster
  // run counts, so that the ratios are the strict ones.
  platform::FileAttributes attr;
  os.GetAttributes(a, &attr);
  const std::uint64_t bytes = attr.size;
  Floor floor = PlainIo(os, plain, a, bytes, &sink);
  const Floor again = PlainIo(os, plain, a, bytes, &sink);
  const double write_s = std::min(floor.write_s, again.write_s), read_s = std::min(floor.read_s, again.read_s);
  const Floor dd = DdIo(plain, a, bytes, &sink);

  std::printf("records %ld, table %.1f MB (%u bytes a record)\n", records, bytes / 1e6,
              static_cast<unsigned>((bytes - 0) / (records ? records : 1)));
  std::printf("%-28s %12s %10s %12s %12s %12s\n", "phase", "seconds", "records/s", "/page cache", "/dd-like",
              "peak RSS KiB");
  std::printf("%-28s %12.3f %10.0f %12.2f %12.2f %12ld\n", "append and fill", append_s, records / append_s,
              append_s / write_s, append_s / dd.write_s, rss_append);
  std::printf("%-28s %12.3f %10.0f %12.2f %12.2f %12ld\n", "full scan, every field", scan_s, records / scan_s,
              scan_s / read_s, scan_s / dd.read_s, rss_scan);
  std::printf("%-28s %12.3f %10.0f %12.2f %12.2f %12ld\n", "field-to-field copy", copy_s, records / copy_s,
              copy_s / (read_s + write_s), copy_s / (dd.read_s + dd.write_s), rss_copy);
  std::printf("%-28s %12.3f\n%-28s %12.3f\n", "page-cache write (floor)", write_s, "page-cache read (floor)", read_s);
  std::printf("%-28s %12.3f\n%-28s %12.3f\n", "dd-like write+fdatasync", dd.write_s, "dd-like read, uncached", dd.read_s);
  std::printf("(checksum %zu)\n", sink);
  code4initUndo(engine);
  for (const std::string& p : {a, b}) {
    os.RemoveFile(p);
    os.RemoveFile(p.substr(0, p.size() - 4) + ".dbt");
  }
  return 0;
}
