// The Win32 seam against a file that another opener holds without sharing,
// as an indexing service or a virus scanner does for a moment: Copy, Rename,
// RemoveFile and a creating OpenFile wait until it lets go, and answer the
// system's reason when it does not. Runs under Wine.
//   held_file_check WORK_FOLDER
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/os.h"

using namespace tabmend::platform;

namespace {

std::vector<std::string> failed;

void Check(bool ok, const std::string& name, const std::string& detail = "") {
  std::printf("%s %s%s%s\n", ok ? "ok  " : "FAIL", name.c_str(), ok || detail.empty() ? "" : ": ",
              ok ? "" : detail.c_str());
  if (!ok) failed.push_back(name);
}

std::string SystemText(DWORD code) {
  char buf[512];
  DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, 0, buf, sizeof buf, nullptr);
  while (n > 0 && (buf[n - 1] == '\r' || buf[n - 1] == '\n' || buf[n - 1] == ' ')) --n;
  return std::string(buf, n);
}

bool WriteFile(const std::string& path, const std::string& text) {
  return SystemOs().WriteTextFile(path, text);
}

struct Case {
  const char* what;
  // Acts on `held` (a file another opener holds); true on success.
  std::function<bool(const std::string& held, int n, std::string* why)> call;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: held_file_check WORK_FOLDER\n");
    return 2;
  }
  std::string work = argv[1];
  if (work.back() != '\\') work += '\\';
  Os& os = SystemOs();
  const std::string source = work + "source.txt";
  Check(WriteFile(source, "source"), "source written");
  const std::string held_text = SystemText(ERROR_SHARING_VIOLATION);

  const Case cases[] = {
      {"remove", [&](const std::string& held, int, std::string* why) {
         return os.RemoveFile(held, why);
       }},
      {"rename", [&](const std::string& held, int n, std::string* why) {
         return os.Rename(held, work + "renamed" + std::to_string(n) + ".txt", why);
       }},
      {"copy onto", [&](const std::string& held, int, std::string* why) {
         return os.Copy(source, held, why);
       }},
      {"create over", [&](const std::string& held, int, std::string* why) {
         return os.OpenFile(held, OpenMode::kCreate, Share::kAll, why) != nullptr;
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Let go while the call waits: it goes through.
    {
      const std::string held = work + "held" + std::to_string(++n) + ".txt";
      WriteFile(held, "held");
      std::unique_ptr<File> holder = os.OpenFile(held, OpenMode::kRead, Share::kExclusive, nullptr);
      Check(holder != nullptr, std::string(c.what) + ": holder opens");
      std::thread release([&holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        holder.reset();
      });
      std::string why;
      const bool ok = c.call(held, n, &why);
      release.join();
      Check(ok, std::string(c.what) + " waits for a file let go", why);
    }
    // Held throughout: the system's reason comes back.
    {
      const std::string held = work + "held" + std::to_string(++n) + ".txt";
      WriteFile(held, "held");
      std::unique_ptr<File> holder = os.OpenFile(held, OpenMode::kRead, Share::kExclusive, nullptr);
      std::string why;
      Check(!c.call(held, n, &why) && why == held_text,
            std::string(c.what) + " of a file held throughout gives the reason",
            "'" + why + "', not '" + held_text + "'");
    }
  }

  // An open of an existing file is answered at once: the engine takes a
  // refusal as another opener's share mode and falls back itself.
  const std::string held = work + "held_open.txt";
  WriteFile(held, "held");
  std::unique_ptr<File> holder = os.OpenFile(held, OpenMode::kRead, Share::kExclusive, nullptr);
  std::string why;
  Check(os.OpenFile(held, OpenMode::kReadWrite, Share::kAll, &why) == nullptr && why == held_text,
        "open of a held file gives the reason", why);

  // A read-only file's refusal lasts; it is answered as the system gives it.
  const std::string read_only = work + "read_only.txt";
  WriteFile(read_only, "r");
  ::SetFileAttributesA(read_only.c_str(), FILE_ATTRIBUTE_READONLY);
  why.clear();
  Check(!os.RemoveFile(read_only, &why) && why == SystemText(ERROR_ACCESS_DENIED),
        "remove of a read-only file gives the reason", why);
  ::SetFileAttributesA(read_only.c_str(), FILE_ATTRIBUTE_NORMAL);

  if (failed.empty()) return 0;
  std::printf("\n%zu check(s) failed\n", failed.size());
  return 1;
}
