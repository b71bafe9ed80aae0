// A stand-in for the installer: loads tabmend.dll, finds an entry by its
// plain name, lays out the parameter block byte by byte, calls the entry and
// checks what comes back. Registry values are written under
// HKEY_CURRENT_USER before the call and deleted after it.
//
// winhost [--dll PATH] [--work DIR] [--reg NAME=TEXT] [--reg-expand NAME=TEXT]
//         [--reg-dword NAME=N] [--mkdir PATH] [--version TEXT]
//         [--preset NAME=VALUE] [--slots N] [--name-size N] [--value-size N]
//         --call ENTRY [--expect-result N] [--expect-err TEXT]
//         [--expect-count N] [--expect-var NAME=VALUE] [--count N]
//         [--expect-dir PATH] [--expect-untouched]
//         [--place-exe FROM|TO|CHANGE] [--expect-version PATH=TEXT] [--print-seconds]
// --place-exe copies an executable, changed as tests/fixtures/exe_versions.txt
// describes; --expect-version reads a file version through the Windows API
// (TEXT is major.minor.release.build or "none"). Without --call only the
// version checks run. --print-seconds prints how long the entry itself took
// (seconds=S), without the process's and the DLL's start-up.
// "@W@" in any argument stands for the --work directory.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/host_params.h"
#include "tests/fixtures/exe_versions/exe_change.h"

namespace {

// Kept apart from kSubKey because RegDeleteKeyA refuses a key that still has subkeys. main
// therefore deletes kSubKey first and this parent second, both before and after the call.
constexpr const char* kKey = "Software\\Tessaro\\Quillon";
constexpr const char* kSubKey = "Software\\Tessaro\\Quillon\\General";

using Entry = std::int32_t(__stdcall*)(void*);

// Filled by main from the command line. A have_ flag records that an option was given where the
// value alone cannot tell: 0 is a valid --expect-result and an empty text a valid --expect-err.
struct Options {
  std::string dll = "tabmend.dll";
  std::string work;
  // text serves the two string types and number serves REG_DWORD; type decides which of them is
  // written.
  struct Reg {
    std::string name, text;
    DWORD type;
    DWORD number;
  };
  std::vector<Reg> regs;
  std::vector<std::string> mkdirs;
  bool have_version = false;
  std::string version;
  std::vector<std::pair<std::string, std::string>> presets;
  // Sizes in bytes of one slot's name and value. The defaults give tables of 8 * 64 = 512 and 8 *
  // 1024 = 8192 bytes.
  int slots = 8, name_size = 64, value_size = 1024;
  std::string call;
  bool have_result = false;
  int result = 0;
  bool have_err = false;
  std::string err;
  bool have_count = false;
  int count = 0;
  // --count replaces the number of presets as the count handed to the entry, so the two can be
  // made to differ.
  bool have_initial_count = false;
  int initial_count = 0;
  bool untouched = false;
  bool print_seconds = false;
  std::vector<std::string> dirs;
  std::vector<std::string> places;
  std::vector<std::pair<std::string, std::string>> versions;
  std::vector<std::pair<std::string, std::string>> vars;
};

std::string Subst(const std::string& s, const std::string& work) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    // Near the end compare sees fewer than three characters and reports a difference, so a lone
    // "@W" is copied as it is. Inserted text is not scanned again, which keeps a work path that
    // contains the marker from looping.
    if (s.compare(i, 3, "@W@") == 0) {
      out += work;
      i += 3;
    } else {
      out += s[i++];
    }
  }
  return out;
}

// Cuts at the first '=', so the value may hold more of them: "A=b=c" gives "A" and "b=c". Without
// one, both outputs keep their old contents.
bool Split(const std::string& s, std::string* a, std::string* b) {
  std::size_t eq = s.find('=');
  if (eq == std::string::npos) return false;
  *a = s.substr(0, eq);
  *b = s.substr(eq + 1);
  return true;
}

void MakePath(const std::string& path) {
  // Starts behind the three characters of a drive root. "C:\a\b" creates "C:\a" at i = 4 and
  // "C:\a\b" at i = 6. Results are ignored because a level that already exists makes
  // CreateDirectoryA fail too.
  for (std::size_t i = 3; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\') ::CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
  }
}

// ok tells an empty file from one that could not be opened; both return an empty string.
std::string ReadAll(const std::string& path, bool* ok) {
  std::string bytes;
  *ok = false;
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
  if (h == INVALID_HANDLE_VALUE) return bytes;
  char buf[65536];
  DWORD got = 0;
  while (::ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) bytes.append(buf, got);
  ::CloseHandle(h);
  *ok = true;
  return bytes;
}

// FROM|TO|CHANGE
bool PlaceExe(const std::string& spec) {
  // The first and last bar delimit the parts: in "a.exe|b.exe|x" they stand at 5 and 11, so TO is
  // the 5 characters from 6. A single bar makes a equal b and is refused.
  std::size_t a = spec.find('|'), b = spec.rfind('|');
  if (a == std::string::npos || a == b) return false;
  bool ok = false;
  std::string bytes = ReadAll(spec.substr(0, a), &ok);
  // The change is applied in memory before TO is opened, because CREATE_ALWAYS empties an existing
  // file: a refused change leaves TO as it was.
  if (!ok || !tabmend::fixtures::ApplyExeChange(spec.substr(b + 1), bytes)) return false;
  HANDLE h = ::CreateFileA(spec.substr(a + 1, b - a - 1).c_str(), GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // An empty result needs no write. Otherwise a short write counts as failure, even when WriteFile
  // itself reports success.
  bool done = bytes.empty() ||
              (::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
               written == bytes.size());
  ::CloseHandle(h);
  return done;
}

// The file version as the installer's Windows sees it.
std::string VersionOf(const std::string& path) {
  DWORD ignored = 0;
  DWORD size = ::GetFileVersionInfoSizeA(path.c_str(), &ignored);
  // A file without a version resource ends here, as does a missing one, so "none" covers both.
  if (size == 0) return "none";
  std::vector<char> data(size);
  if (!::GetFileVersionInfoA(path.c_str(), 0, size, data.data())) return "none";
  VS_FIXEDFILEINFO* info = nullptr;
  UINT len = 0;
  // The root block "\" holds the fixed version fields. info points into data, which must stay
  // alive until the text below is built.
  if (!::VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&info), &len) ||
      info == nullptr || len < sizeof(VS_FIXEDFILEINFO)) {
    return "none";
  }
  return std::to_string(HIWORD(info->dwFileVersionMS)) + "." +
         std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
         std::to_string(HIWORD(info->dwFileVersionLS)) + "." +
         std::to_string(LOWORD(info->dwFileVersionLS));
}

// Returns 2 for a run that could not be set up; main returns 1 for a mismatch and 0 for success.
int Fail(const char* what) {
  std::fprintf(stderr, "winhost: %s\n", what);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::vector<std::string> args(argv + 1, argv + argc);
  // Finds --work in a pass of its own, so that "@W@" also works in arguments that stand before it.
  // The last --work wins.
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--work" && i + 1 < args.size()) o.work = args[++i];
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The two options without a value must be handled before the check below, which demands a
    // following argument.
    if (a == "--expect-untouched") {
      o.untouched = true;
      continue;
    }
    if (a == "--print-seconds") {
      o.print_seconds = true;
      continue;
    }
    if (i + 1 >= args.size()) return Fail(("missing value after " + a).c_str());
    // a still names the option after ++i, since args is not resized while the loop runs.
    std::string v = Subst(args[++i], o.work);
    std::string n, t;
    if (a == "--dll") o.dll = v;
    else if (a == "--work") {}
    else if (a == "--reg" || a == "--reg-expand") {
      if (!Split(v, &n, &t)) return Fail("--reg needs NAME=TEXT");
      o.regs.push_back({n, t, a == "--reg" ? DWORD(REG_SZ) : DWORD(REG_EXPAND_SZ), 0});
    } else if (a == "--reg-dword") {
      if (!Split(v, &n, &t)) return Fail("--reg-dword needs NAME=N");
      o.regs.push_back({n, "", REG_DWORD, static_cast<DWORD>(std::stoul(t))});
    } else if (a == "--mkdir") o.mkdirs.push_back(v);
    else if (a == "--version") { o.have_version = true; o.version = v; }
    else if (a == "--preset") {
      if (!Split(v, &n, &t)) return Fail("--preset needs NAME=VALUE");
      o.presets.push_back({n, t});
    } else if (a == "--slots") o.slots = std::stoi(v);
    else if (a == "--name-size") o.name_size = std::stoi(v);
    else if (a == "--value-size") o.value_size = std::stoi(v);
    else if (a == "--call") o.call = v;
    else if (a == "--expect-result") { o.have_result = true; o.result = std::stoi(v); }
    else if (a == "--expect-err") { o.have_err = true; o.err = v; }
    else if (a == "--expect-count") { o.have_count = true; o.count = std::stoi(v); }
    else if (a == "--count") { o.have_initial_count = true; o.initial_count = std::stoi(v); }
    else if (a == "--expect-dir") o.dirs.push_back(v);
    else if (a == "--place-exe") o.places.push_back(v);
    else if (a == "--expect-version") {
      if (!Split(v, &n, &t)) return Fail("--expect-version needs PATH=TEXT");
      o.versions.push_back({n, t});
    }
    else if (a == "--expect-var") {
      if (!Split(v, &n, &t)) return Fail("--expect-var needs NAME=VALUE");
      o.vars.push_back({n, t});
    } else return Fail(("unknown argument " + a).c_str());
  }
  // Directories come first so that --place-exe can write into them, and versions are read last so
  // that they can be those of placed files.
  for (const std::string& d : o.mkdirs) MakePath(d);
  for (const std::string& p : o.places) {
    if (!PlaceExe(p)) return Fail(("cannot place " + p).c_str());
  }
  int version_failures = 0;
  for (const auto& [path, want] : o.versions) {
    std::string got = VersionOf(path);
    std::printf("version %s=%s\n", path.c_str(), got.c_str());
    if (got != want) {
      std::printf("MISMATCH: version of %s is %s, expected %s\n", path.c_str(), got.c_str(),
                  want.c_str());
      ++version_failures;
    }
  }
  if (o.call.empty()) return version_failures == 0 ? 0 : 1;

  HMODULE dll = ::LoadLibraryA(o.dll.c_str());
  if (dll == nullptr) return Fail("LoadLibrary failed");
  // GetProcAddress matches the name exactly, so an entry exported only under a decorated stdcall
  // name such as _Name@4 is not found.
  auto entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(::GetProcAddress(dll, o.call.c_str())));
  if (entry == nullptr) return Fail("GetProcAddress found no such entry");

  // The registry as the application's setup leaves it.
  ::RegDeleteKeyA(HKEY_CURRENT_USER, kSubKey);
  ::RegDeleteKeyA(HKEY_CURRENT_USER, kKey);
  // Without a registry option the keys stay deleted, and the entry runs as if no settings had ever
  // been stored.
  if (!o.regs.empty()) {
    HKEY h;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, kSubKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                          nullptr) != ERROR_SUCCESS) {
      return Fail("cannot create the registry key");
    }
    for (const auto& r : o.regs) {
      // A string value is stored with its terminating zero, hence size() + 1: "abc" takes 4 bytes.
      if (r.type == REG_DWORD) {
        ::RegSetValueExA(h, r.name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&r.number),
                         sizeof r.number);
      } else {
        ::RegSetValueExA(h, r.name.c_str(), 0, r.type, reinterpret_cast<const BYTE*>(r.text.c_str()),
                         static_cast<DWORD>(r.text.size() + 1));
      }
    }
    ::RegCloseKey(h);
  }

  // The parameter block, laid out byte by byte as the installer does.
  std::vector<char> names(static_cast<std::size_t>(o.slots) * o.name_size, '\0');
  // Both tables start as zeros, so an unused slot reads as an empty string and --expect-untouched
  // can look for nonzero bytes.
  std::vector<char> values(static_cast<std::size_t>(o.slots) * o.value_size, '\0');
  std::int32_t count = 0;
  // Presets fill the slots from 0 up; with 64-byte names the third starts at byte 128. snprintf
  // cuts a longer text to 63 characters and keeps the closing zero.
  for (const auto& p : o.presets) {
    std::snprintf(&names[count * o.name_size], o.name_size, "%s", p.first.c_str());
    std::snprintf(&values[count * o.value_size], o.value_size, "%s", p.second.c_str());
    ++count;
  }
  // Bytes 12 to 31 and 40 to 43 are set below; the rest keep the fill pattern.
  alignas(8) unsigned char block[64];
  std::memset(block, 0xA5, sizeof block);  // the fields the library must not read
  auto put32 = [&](int off, std::uint32_t v) { std::memcpy(block + off, &v, 4); };
  put32(12, static_cast<std::uint32_t>(o.name_size));
  put32(16, static_cast<std::uint32_t>(o.value_size));
  put32(20, static_cast<std::uint32_t>(o.have_initial_count ? o.initial_count : count));
  // An address fits the 4-byte field only in a 32-bit process. The block now points into names and
  // values, so neither may be resized before the results are read.
  put32(24, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(names.data())));
  put32(28, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(values.data())));
  // A null pointer means no version was given, which differs from --version with an empty text.
  put32(40, o.have_version ? static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(o.version.c_str())) : 0);
  unsigned char before[64];
  std::memcpy(before, block, sizeof block);

  LARGE_INTEGER frequency, started, ended;
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&started);
  const std::int32_t result = entry(block);
  ::QueryPerformanceCounter(&ended);

  ::RegDeleteKeyA(HKEY_CURRENT_USER, kSubKey);
  ::RegDeleteKeyA(HKEY_CURRENT_USER, kKey);

  std::int32_t after_count;
  std::memcpy(&after_count, block + 20, 4);
  std::printf("result=%d\ncount=%d\n", result, after_count);
  if (o.print_seconds) {
    // Ticks over ticks per second: 5000000 at a frequency of 10000000 prints 0.500.
    std::printf("seconds=%.3f\n", static_cast<double>(ended.QuadPart - started.QuadPart) /
                                      static_cast<double>(frequency.QuadPart));
  }
  int failures = version_failures;
  // Compares bytes 0 to 19 and 24 to 63. The four between hold the count, which the entry may
  // change; a stray write into the filled bytes shows up here as well.
  if (std::memcmp(block, before, 20) != 0 || std::memcmp(block + 24, before + 24, sizeof block - 24) != 0) {
    std::printf("MISMATCH: the entry changed the parameter block beyond VariableCount\n");
    ++failures;
  }
  std::string err_value;
  bool have_err_value = false;
  // The returned count is limited to the slots that exist, and a negative one reads nothing.
  // strnlen keeps a text that fills its slot without a closing zero from running into the next.
  for (int i = 0; i < after_count && i < o.slots; ++i) {
    std::string n(&names[i * o.name_size], strnlen(&names[i * o.name_size], o.name_size));
    std::string v(&values[i * o.value_size], strnlen(&values[i * o.value_size], o.value_size));
    std::printf("var[%d] %s=%s\n", i, n.c_str(), v.c_str());
    if (n == "%TABMEND_ERR%") { err_value = v; have_err_value = true; }
    for (const auto& e : o.vars) {
      if (e.first == n && e.second != v) {
        std::printf("MISMATCH: %s is \"%s\", expected \"%s\"\n", n.c_str(), v.c_str(), e.second.c_str());
        ++failures;
      }
    }
  }
  if (o.have_result && result != o.result) {
    std::printf("MISMATCH: result %d, expected %d\n", result, o.result);
    ++failures;
  }
  // have_err_value keeps a missing variable from passing as an expected empty text.
  if (o.have_err && (!have_err_value || err_value != o.err)) {
    std::printf("MISMATCH: TABMEND_ERR \"%s\", expected \"%s\"\n", err_value.c_str(), o.err.c_str());
    ++failures;
  }
  for (const std::string& d : o.dirs) {
    DWORD attributes = ::GetFileAttributesA(d.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so the directory test alone would accept a
    // missing path.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      std::printf("MISMATCH: no directory %s\n", d.c_str());
      ++failures;
    }
  }
  if (o.untouched) {
    // Each nonzero byte counts as a failure. This suits runs without --preset, whose texts would
    // be counted too.
    for (char c : names) failures += c != '\0';
    for (char c : values) failures += c != '\0';
    if (failures) std::printf("MISMATCH: the variable table was written\n");
  }
  if (o.have_count && after_count != o.count) {
    std::printf("MISMATCH: VariableCount %d, expected %d\n", after_count, o.count);
    ++failures;
  }
  ::FreeLibrary(dll);
  return failures == 0 ? 0 : 1;
}
