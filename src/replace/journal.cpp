/*
 * Turns a journal into text and back, and moves that text to and from disk. Writing goes through a
 * draft: WriteDraft flushes the whole text under the draft name, and a rename then gives it the
 * journal's name. Parsing is strict, since the recovery places live files by what it reads: one
 * line out of place rejects the whole text. PromoteDraft uses the same parser to tell a whole
 * draft from a cut one.
 */
#include "replace/journal.h"

#include <cstdint>
#include <memory>
#include <sstream>

namespace tabmend::replace {

namespace {

constexpr const char* kFirstLine = "tabmend replacement journal 1";
// A journal names a few files per folder; anything far larger is not one.
constexpr std::uint64_t kMaxJournalBytes = 1 << 20;

// A line with n tabs gives n + 1 parts, empty ones included, so a file line for the data directory
// still has four, with "" as the second.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    parts.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return parts;
    start = tab + 1;
  }
}

bool IsTableFileName(const std::string& name) {
  const std::size_t dot = name.find('.');
  // The first dot's position is the length of the base name, which must be 1 to 8. As the
  // extension is taken from that same dot, "a.b.dbf" gives ".b.dbf" and is refused.
  if (dot == 0 || dot == std::string::npos || dot > 8) return false;
  for (std::size_t i = 0; i < dot; ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  const std::string ext = name.substr(dot);
  return ext == ".dbf" || ext == ".dbt" || ext == ".mdx";
}

// "" or names joined by "\" with a trailing one; no drive, no "." or "..".
bool IsFolderBelowData(const std::string& folder) {
  if (folder.empty()) return true;
  if (folder.back() != '\\') return false;
  std::size_t start = 0;
  while (start < folder.size()) {
    const std::size_t end = folder.find('\\', start);
    const std::string part = folder.substr(start, end - start);
    // The trailing "\" checked above means `find` meets one for each part. "archub92\2004\" gives
    // "archub92" and "2004"; a leading or doubled "\" gives an empty part and is refused.
    if (part.empty() || part == "." || part == ".." ||
        part.find_first_of(":/") != std::string::npos) {
      return false;
    }
    start = end + 1;
  }
  return true;
}

bool ParseUpdate(const std::string& text, int* update) {
  // With exactly four characters `n` stays at 9999 or below and cannot overflow; "0104" gives 104.
  if (text.size() != 4) return false;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  *update = n;
  return true;
}

}  // namespace

std::string EncodeJournal(const Journal& journal) {
  std::string number = "0000";
  // Digits are filled in from the right: 104 sets 4, 0 and 1 and leaves the leading zero, giving
  // the four digits ParseUpdate asks for.
  for (int i = 3, n = journal.update; i >= 0 && n > 0; --i, n /= 10) {
    number[static_cast<std::size_t>(i)] = static_cast<char>('0' + n % 10);
  }
  std::string out = std::string(kFirstLine) + "\nupdate\t" + number + "\n";
  for (const JournalFile& f : journal.files) {
    out += "file\t" + f.folder + "\t" + f.name + "\t" + f.copy + "\n";
  }
  return out + "end\n";
}

// `journal` may be partly filled when the answer is false, so its contents count only after a true
// answer.
bool ParseJournal(const std::string& text, Journal* journal) {
  *journal = Journal();
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kFirstLine) return false;
  if (!std::getline(in, line)) return false;
  std::vector<std::string> parts = SplitTabs(line);
  if (parts.size() != 2 || parts[0] != "update" || !ParseUpdate(parts[1], &journal->update)) {
    return false;
  }
  bool ended = false;
  while (std::getline(in, line)) {
    if (ended) return false;  // nothing may follow the last line
    if (line == "end") {
      ended = true;
      continue;
    }
    parts = SplitTabs(line);
    if (parts.size() != 4 || parts[0] != "file" || !IsFolderBelowData(parts[1]) ||
        !IsTableFileName(parts[2]) || parts[3].empty() || parts[3].back() != '\\') {
      return false;
    }
    journal->files.push_back({parts[1], parts[2], parts[3]});
  }
  // The loop also ends on a read error, hence the test for end of input. Without an "end" line the
  // text was cut short, and a journal that names no files is refused too.
  return ended && !journal->files.empty() && in.eof();
}

namespace {

bool WriteDraft(platform::Os& os, const std::string& update_dir, const Journal& journal) {
  const std::string draft = update_dir + kJournalDraftName;
  const std::string text = EncodeJournal(journal);
  if (os.Exists(draft) && !os.RemoveFile(draft)) return false;
  std::unique_ptr<platform::File> file =
      os.OpenFile(draft, platform::OpenMode::kCreate, platform::Share::kExclusive, nullptr);
  // The file object is destroyed on return, before a caller renames the draft. The flush belongs
  // here so that the journal's name is not given to text that has yet to reach the disk.
  return file != nullptr && file->WriteAt(0, text.data(), text.size()) && file->Flush();
}

bool ReadWhole(platform::Os& os, const std::string& path, std::string* text) {
  std::unique_ptr<platform::File> file =
      os.OpenFile(path, platform::OpenMode::kRead, platform::Share::kReadOnly, nullptr);
  std::uint64_t size = 0;
  // The size is checked before the buffer is made, so an oversized file costs no memory.
  if (file == nullptr || !file->Size(&size) || size > kMaxJournalBytes) return false;
  text->assign(static_cast<std::size_t>(size), '\0');
  std::size_t got = 0;
  // Fewer bytes than the measured size count as a failure, so a short read does not pass for a
  // whole file.
  return file->ReadAt(0, text->data(), text->size(), &got) && got == text->size();
}

}  // namespace

bool WriteJournal(platform::Os& os, const std::string& update_dir, const Journal& journal) {
  return WriteDraft(os, update_dir, journal) &&
         os.Rename(update_dir + kJournalDraftName, update_dir + kJournalName) &&
         os.SyncDir(update_dir);
}

bool ReplaceJournal(platform::Os& os, const std::string& update_dir, const Journal& journal) {
  const std::string path = update_dir + kJournalName;
  // The draft's entry must be durable before the old journal goes.
  return WriteDraft(os, update_dir, journal) && os.SyncDir(update_dir) &&
         (!os.Exists(path) || os.RemoveFile(path)) &&
         os.Rename(update_dir + kJournalDraftName, path) && os.SyncDir(update_dir);
}

// Expects a draft to be there: without one the read fails and the answer is that of removing a
// missing file.
bool PromoteDraft(platform::Os& os, const std::string& update_dir) {
  const std::string draft = update_dir + kJournalDraftName;
  std::string text;
  Journal journal;
  if (os.Exists(update_dir + kJournalName) || !ReadWhole(os, draft, &text) ||
      !ParseJournal(text, &journal)) {
    return os.RemoveFile(draft);
  }
  return os.Rename(draft, update_dir + kJournalName) && os.SyncDir(update_dir);
}

bool ReadJournal(platform::Os& os, const std::string& update_dir, std::string* text) {
  return ReadWhole(os, update_dir + kJournalName, text);
}

}  // namespace tabmend::replace
