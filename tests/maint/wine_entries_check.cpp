// The three maintenance entries of the real DLL, under Windows (or Wine):
// the registry holds the installation's folders, QUILLON.INI is read by
// GetPrivateProfileString, an archive folder with a long name is reached
// through GetShortPathName, and the revenue code charges make a round trip.
// The tables are made and checked through the engine linked in here.
//
//   wine_entries_check PATH_TO_tabmend.dll
//
// Prints one line per check; the exit status is the number of failures.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/host_params.h"
#include "platform/bytes.h"
#include "platform/os.h"
#include "xbase/index_calls.h"
#include "xbase/table_calls.h"

namespace {

using namespace tabmend;
using namespace tabmend::xbase;

constexpr const char* kSubKey = "Software\\Tessaro\\Quillon\\General";
using Entry = std::int32_t(__stdcall*)(host::HostParams*);

int failures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  if (!ok) ++failures;
}

// The parameter block a host hands to an entry: eight name slots of 64 bytes and eight value slots
// of 2048. Slot 2, for example, has its name at byte 128 and its value at byte 4096. The pointers
// in params lead into this object's own vectors, so a copied Block would still point at the
// buffers of the first.
struct Block {
  std::vector<char> names = std::vector<char>(8 * 64, '\0');
  std::vector<char> values = std::vector<char>(8 * 2048, '\0');
  host::HostParams params{};
  Block() {
    params.NameSize = 64;
    params.ValueSize = 2048;
    params.VariableNames = names.data();
    params.VariableValues = values.data();
  }
  std::string Error() const {
    // Only the first VariableCount slots are looked at. An empty result means that the entry set
    // no error text.
    for (int i = 0; i < params.VariableCount; ++i) {
      if (std::string(names.data() + i * 64) == "%TABMEND_ERR%") return values.data() + i * 2048;
    }
    return "";
  }
};

// Ties an engine to a scope. Tables opened through it have to be closed before the scope ends,
// since the destructor shuts the engine down.
struct Engine4 {
  Engine4() : engine(code4initP(platform::SystemOs())) {
    // With automatic opening set to 0, TagOrder has to open the index file itself.
    code4autoOpen(engine, 0);
    code4accessMode(engine, 1);
    code4optimizeWrite(engine, -1);
  }
  ~Engine4() { code4initUndo(engine); }
  Engine* engine;
};

bool WriteFile(const std::string& path, const std::string& text) {
  return platform::SystemOs().WriteTextFile(path, text);
}

std::string ReadFile(const std::string& path) {
  auto f = platform::SystemOs().OpenFile(path, platform::OpenMode::kRead, platform::Share::kAll,
                                         nullptr);
  std::uint64_t size = 0;
  // The marker keeps a file that cannot be opened apart from an empty one when a check prints or
  // compares the text.
  if (!f || !f->Size(&size)) return "<unreadable>";
  std::string text(static_cast<std::size_t>(size), '\0');
  std::size_t got = 0;
  f->ReadAt(0, text.data(), text.size(), &got);
  // Cuts the text to the bytes really read, so a short read leaves no zero bytes at the end.
  text.resize(got);
  return text;
}

bool CreateCodes(const std::string& folder, const std::vector<std::string>& codes) {
  Engine4 e;
  Table* t = d4create(e.engine, folder + "codes.dbf", {{"CODE", 'C', 4, 0}});
  if (t == nullptr) return false;
  for (const std::string& code : codes) {
    d4appendBlank(t);
    f4assign(d4field(t, "CODE"), code);
  }
  // The index is built after the records are in place, so its keys match the table until MakeStale
  // changes the table's bytes.
  Index* index = i4create(t, "", {{"BY_CODE", "CODE", "", false, false}});
  if (index != nullptr) i4close(index);
  return d4close(t) == 0 && index != nullptr;
}

// Changes the code of record 1 behind the engine's back.
bool MakeStale(const std::string& dbf, const std::string& code) {
  std::string bytes = ReadFile(dbf);
  if (bytes.size() < 12) return false;
  // A dBASE table stores its header length as a 16-bit number at byte 8, and the records start
  // right after the header.
  const std::size_t header = platform::Get16(bytes, 8);
  // Each record starts with a one-byte deletion mark, hence the 1. With a header of 65 bytes, the
  // code of record 1 would begin at byte 66. As many bytes are replaced as are put in, so the file
  // keeps its length.
  bytes.replace(header + 1, code.size(), code);
  return WriteFile(dbf, bytes);
}

std::string TagOrder(const std::string& folder) {
  Engine4 e;
  Table* t = d4open(e.engine, folder + "codes.dbf");
  if (t == nullptr) return "<no table>";
  Index* index = i4open(t, folder + "codes.mdx");
  std::string out;
  if (index != nullptr) {
    // The tag must be selected before d4top; without it the records would come in table order.
    d4tagSelectP(t, d4tag(t, "BY_CODE"));
    for (int rc = d4top(t); rc == 0; rc = d4skip(t, 1)) out += f4str(d4field(t, "CODE")) + " ";
    i4close(index);
  }
  d4close(t);
  return out;
}

void SetRegistry(const std::string& server, const std::string& install, const std::string& data) {
  HKEY key;
  ::RegCreateKeyExA(HKEY_CURRENT_USER, kSubKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                    nullptr);
  // The length passed for each REG_SZ value includes the closing zero byte, hence size plus 1.
  for (auto [name, value] :
       {std::pair{"ServerDirectory", server}, std::pair{"InstallDirectory", install},
        std::pair{"DataDirectory", data}}) {
    ::RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>(value.size() + 1));
  }
  ::RegCloseKey(key);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: wine_entries_check PATH_TO_tabmend.dll\n");
    return 100;
  }
  char temp[MAX_PATH];
  ::GetTempPathA(MAX_PATH, temp);
  // The tick count gives each run a folder of its own, apart from what earlier runs left.
  const std::string root =
      std::string(temp) + "tabmend-maint-" + std::to_string(::GetTickCount()) + "\\";
  const std::string server = root + "server\\";
  const std::string data = server + "data\\";
  const std::string install = root + "install\\";
  const std::string archive = data + "arch1500\\Claims Archive 2019\\";
  // Parents come before children in this list, because CreateDirectoryA makes only the last level
  // of a path.
  for (const std::string& d : {root, server, data, install, data + "arch1500\\", archive}) {
    ::CreateDirectoryA(d.c_str(), nullptr);
  }
  SetRegistry(server, install, data);

  HMODULE dll = ::LoadLibraryA(argv[1]);
  if (dll == nullptr) {
    std::fprintf(stderr, "cannot load %s\n", argv[1]);
    return 100;
  }
  // GetProcAddress answers null for a name that is not exported exactly as written, so a decorated
  // __stdcall name would be caught by the check below.
  auto entry = [&](const char* name) {
    return reinterpret_cast<Entry>(reinterpret_cast<void*>(::GetProcAddress(dll, name)));
  };
  Entry reindex = entry("ReindexAllDatabaseFiles");
  Entry backup = entry("BackupRevenueCodeChargeData");
  Entry restore = entry("RestoreRevenueCodeChargeData");
  Check(reindex && backup && restore, "entries exported under their plain names");
  // Without all three entries nothing further can be run, so the program ends at once with 100,
  // not with the count of failures.
  if (!reindex || !backup || !restore) return 100;

  // Reindex: a listed table and an archive table, both with stale indexes.
  Check(CreateCodes(data, {"0300", "0100", "0200"}) && MakeStale(data + "codes.dbf", "0400"),
        "listed table made");
  // Record 1 changes from 0900 to 0700 while the index still holds the old key. Read through that
  // index the codes come as 0800 0700; only a rebuilt one gives 0700 0800.
  Check(CreateCodes(archive, {"0900", "0800"}) && MakeStale(archive + "codes.dbf", "0700"),
        "archive table made");
  char short_name[MAX_PATH];
  const DWORD n = ::GetShortPathNameA((archive + "codes.dbf").c_str(), short_name, MAX_PATH);
  // For information only: a missing short form is printed but does not count as a failure.
  std::printf("     short form of the archive table: %s\n", n ? short_name : "<none>");
  // The table section sits between two others, with its name in lower case, a line behind a
  // semicolon, and blanks round the key and the value.
  WriteFile(install + "QUILLON.INI",
            "[Options]\r\nx=1\r\n[database tables]\r\n; old=1\r\n  codes.dbf = 1\r\n[Other]\r\n");
  {
    Block b;
    const std::int32_t r = reindex(&b.params);
    Check(r == 0, "reindex answers 0 (" + b.Error() + ")");
    Check(TagOrder(data) == "0100 0200 0400 ", "listed table reindexed: " + TagOrder(data));
    Check(TagOrder(archive) == "0700 0800 ", "archive table reindexed: " + TagOrder(archive));
  }
  {
    ::DeleteFileA((archive + "codes.mdx").c_str());
    // A new Block, so the error text checked below can only come from this call.
    Block b;
    Check(reindex(&b.params) == -1, "reindex without archive index answers -1");
    // The message has to show the long folder name, even though the folder may be reached by its
    // short form.
    Check(b.Error() == "Unable to locate claim archive index file: " + archive +
                           "codes.MDX\r\nThe claim archive is corrupt and will require manual "
                           "repair or removal.",
          "message names the long folder: " + b.Error());
  }

  // Revenue code charges.
  {
    Engine4 e;
    // The charge field is 10 wide with 2 decimals, which fixes the padded texts expected after the
    // restore.
    Table* t = d4create(e.engine, data + "revcode.dbf",
                        {{"REV_CODE", 'C', 4, 0}, {"REV_CHGS", 'N', 10, 2}});
    // The records are added out of code order, so a sorted charge file shows that the backup
    // followed the tag.
    for (auto [code, charge] : {std::pair{"0450", 125.5}, std::pair{"0300", 1200.0},
                                std::pair{"0100", -3.25}, std::pair{"0200", 0.0}}) {
      d4appendBlank(t);
      f4assign(d4field(t, "REV_CODE"), code);
      f4assignDouble(d4field(t, "REV_CHGS"), charge);
    }
    Index* index = i4create(t, "", {{"BY_CODE", "REV_CODE", "", false, false}});
    Check(index != nullptr, "revcode made");
    i4close(index);
    d4close(t);
  }
  {
    Block b;
    Check(backup(&b.params) == 0, "backup answers 0 (" + b.Error() + ")");
    const std::string file = ReadFile(install + "private\\revupdmp.txt");
    // 0200 is absent because its charge is zero, and 1200.00 is written without its decimals.
    Check(file == "0100|-3.25\r\n0300|1200\r\n0450|125.5\r\n", "charge file: " + file);
  }
  {
    Engine4 e;
    Table* t = d4open(e.engine, data + "revcode.dbf");
    // Every charge becomes 1, so the values the restore brings back can be told from those it
    // leaves alone.
    for (int rc = d4top(t); rc == 0; rc = d4skip(t, 1)) f4assignDouble(d4field(t, "REV_CHGS"), 1);
    // The table is closed before the DLL is called, so the changes are written out and this engine
    // no longer holds the file.
    d4close(t);
    Block b;
    Check(restore(&b.params) == 0, "restore answers 0 (" + b.Error() + ")");
    std::string charges;
    // Opened anew to read what the DLL wrote. No tag is selected, so the charges come in the order
    // the records were added.
    t = d4open(e.engine, data + "revcode.dbf");
    for (int rc = d4top(t); rc == 0; rc = d4skip(t, 1))
      charges += f4str(d4field(t, "REV_CHGS")) + "|";
    d4close(t);
    // The order is 0450, 0300, 0100, 0200, each charge padded to 10 characters. The last one stays
    // at 1.00 because its zero was never in the file.
    Check(charges == "    125.50|   1200.00|     -3.25|      1.00|",
          "charges restored: " + charges);
  }

  ::FreeLibrary(dll);
  ::RegDeleteKeyA(HKEY_CURRENT_USER, kSubKey);
  return failures;
}
