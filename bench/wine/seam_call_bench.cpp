// What each call of the OS seam that an update run leans on costs, built
// natively and for Windows alike, so that the two builds' figures (the
// Windows one under Wine) can be set side by side:
//   seam_call_bench [rounds, default 2000] [folder, default a temporary one]
// Prints microseconds a call for positional reads and writes, byte-range
// lock and unlock, opening and closing a file, file attributes, a small
// copy, a write made durable, a rename, creating and removing a file, and a
// directory listing.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/os.h"

namespace {

namespace fs = std::filesystem;
using tabmend::platform::File;
using tabmend::platform::OpenMode;
using tabmend::platform::Os;
using tabmend::platform::Share;

constexpr std::size_t kFileSize = 1 << 20;
constexpr std::size_t kCopySize = 64 << 10;
constexpr int kListed = 40;

struct Case {
  const char* what;
  int calls_per_round;  // seam calls one round makes
  bool slow;            // reaches the disk: a tenth of the rounds
  std::function<bool(int)> round;
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
  const bool keep = argc > 2;
  const fs::path folder = keep ? fs::path(argv[2])
                               : fs::temp_directory_path() /
                                     ("tabmend-seam-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec || rounds < 10) {
    std::fprintf(stderr, "seam_call_bench: cannot use %s\n", folder.string().c_str());
    return 2;
  }
  auto at = [&](const std::string& name) { return (folder / name).string(); };
  Os& os = tabmend::platform::SystemOs();

  const std::vector<char> bytes(kFileSize, 'x');
  std::unique_ptr<File> data = os.OpenFile(at("data.dbf"), OpenMode::kCreate, Share::kAll, nullptr);
  std::unique_ptr<File> small = os.OpenFile(at("small.dbf"), OpenMode::kCreate, Share::kAll, nullptr);
  bool ready = data && small && data->WriteAt(0, bytes.data(), bytes.size()) &&
               small->WriteAt(0, bytes.data(), kCopySize);
  small.reset();
  for (int i = 0; ready && i < kListed; ++i) {
    ready = os.WriteTextFile(at("listed" + std::to_string(i) + ".txt"), "x");
  }
  if (!ready) {
    std::fprintf(stderr, "seam_call_bench: cannot write the files in %s\n", folder.string().c_str());
    return 1;
  }

  std::vector<char> buffer(4096);
  std::vector<tabmend::platform::DirEntry> listing;
  tabmend::platform::FileAttributes attributes;
  // Offsets spread over the file, as record and index page reads are.
  auto offset = [](int i, std::size_t n) {
    return (static_cast<std::uint64_t>(i) * 7919u * 512u) % (kFileSize - n);
  };
  const std::vector<Case> cases = {
      {"read 4 KiB at an offset", 1, false,
       [&](int i) {
         std::size_t got = 0;
         return data->ReadAt(offset(i, 4096), buffer.data(), 4096, &got) && got == 4096;
       }},
      {"write 512 bytes at an offset", 1, false,
       [&](int i) { return data->WriteAt(offset(i, 512), bytes.data(), 512); }},
      {"lock and unlock one byte", 2, false,
       [&](int i) {
         const std::uint64_t byte = 0xEFFFFFFEULL - static_cast<std::uint64_t>(i);
         return data->LockRange(byte, 1) && data->UnlockRange(byte, 1);
       }},
      {"open and close a file", 1, false,
       [&](int) {
         return os.OpenFile(at("small.dbf"), OpenMode::kReadWrite, Share::kReadOnly, nullptr) != nullptr;
       }},
      {"file attributes", 1, false, [&](int) { return os.GetAttributes(at("small.dbf"), &attributes); }},
      {"list a folder of 42 entries", 1, false,
       [&](int) { return os.ListDirectory(folder.string(), &listing) && listing.size() >= kListed + 2; }},
      {"create and remove a file", 2, false,
       [&](int) {
         // Closed before the removal: Windows refuses to delete a file open without delete sharing.
         const bool created = os.OpenFile(at("new.dbf"), OpenMode::kCreate, Share::kExclusive, nullptr) != nullptr;
         return created && os.RemoveFile(at("new.dbf"));
       }},
      {"rename a file and back", 2, false,
       [&](int) { return os.Rename(at("small.dbf"), at("small.~bf")) && os.Rename(at("small.~bf"), at("small.dbf")); }},
      {"copy a 64 KiB file", 1, false, [&](int) { return os.Copy(at("small.dbf"), at("copy.dbf")); }},
      {"write 4 KiB and flush it to the disk", 2, true,
       [&](int i) { return data->WriteAt(offset(i, 4096), bytes.data(), 4096) && data->Flush(); }},
  };
  for (const Case& c : cases) {
    const int n = c.slow ? rounds / 10 : rounds;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
      if (!c.round(i)) {
        std::fprintf(stderr, "seam_call_bench: %s failed\n", c.what);
        return 1;
      }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-40s %8.2f us a call (%d calls)\n", c.what, seconds * 1e6 / (n * c.calls_per_round),
                n * c.calls_per_round);
  }
  data.reset();
  if (!keep) fs::remove_all(folder, ec);
  return 0;
}
