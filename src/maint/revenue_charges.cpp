#include "maint/revenue_charges.h"

#include <string>
#include <vector>

#include "context/engine_instance.h"
#include "maint/charge_file.h"
#include "maint/reindex_all.h"

namespace tabmend::maint {

namespace {

const char* const kOpenFailed = "Unable to open Revenue Codes reference file.";

bool Fail(context::Call& call, std::string message) {
  call.state.ErrorText = std::move(message);
  return false;
}

std::string Trim(const std::string& text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= 32) ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= 32) --last;
  return text.substr(first, last - first);
}

std::string ChargeFilePath(const context::Call& call) {
  return call.state.dirs.PrivateDir + kChargeFileName;
}

// Opens the engine and the table; on failure the error text is set and
// nothing is left open but the engine.
std::unique_ptr<ChargeTable> OpenTable(context::Call& call, const ChargeTableFactory& open_table) {
  if (!context::OpenEngine(call)) {
    Fail(call, kNoEngineMessage);
    return nullptr;
  }
  std::unique_ptr<ChargeTable> table = open_table(call);
  const std::string& data = call.state.dirs.DataDir;
  if (!table || !table->Open(data + kRevenueCodeTable, data + kRevenueCodeIndex)) {
    if (table) table->Close();
    Fail(call, kOpenFailed);
    return nullptr;
  }
  return table;
}

// The lines of every non-deleted record with a non-zero charge, in tag order;
// false on a failed move or missing field.
bool ReadCharges(ChargeTable& table, std::vector<std::string>* lines) {
  int answer = table.Top();
  if (answer != xbase::r4success && answer != xbase::r4eof) return false;
  if (!table.FindFields()) return false;
  while (answer == xbase::r4success) {
    if (!table.Deleted()) {
      const double charge = table.Charge();
      if (charge != 0) lines->push_back(ChargeLine(Trim(table.Code()), charge));
    }
    answer = table.Skip();
  }
  return answer == xbase::r4eof;
}

// The whole content of a file; false when it cannot be read or is too large.
bool ReadWholeFile(platform::Os& os, const std::string& path, std::string* text) {
  std::unique_ptr<platform::File> file =
      os.OpenFile(path, platform::OpenMode::kRead, platform::Share::kReadOnly, nullptr);
  std::uint64_t size = 0;
  if (!file || !file->Size(&size) || size > kChargeFileLimit) return false;
  text->assign(static_cast<std::size_t>(size), '\0');
  std::size_t got = 0;
  if (!file->ReadAt(0, text->data(), text->size(), &got)) return false;
  text->resize(got);
  return true;
}

// Applies the file's lines; false when a lock or an unlock failed, or the
// table lacks its fields.
bool WriteCharges(ChargeTable& table, const std::vector<std::string>& lines) {
  const int answer = table.Top();
  if (answer != xbase::r4success && answer != xbase::r4eof) return false;
  if (!table.FindFields()) return false;
  for (const std::string& line : lines) {
    const std::optional<ChargeEntry> entry = ParseChargeLine(line);
    if (!entry || entry->amount == 0) continue;
    if (table.Seek(entry->code) != xbase::r4success) continue;
    int step = table.LockCurrent();
    if (step == xbase::r4success) {
      table.SetCharge(entry->amount);
      step = table.Unlock();
    }
    if (step != xbase::r4success) return step == xbase::r4eof;
  }
  return true;
}

}  // namespace

bool BackupRevenueCodeCharges(context::Call& call, const ChargeTableFactory& open_table) {
  platform::Os& os = call.os;
  const std::string path = ChargeFilePath(call);
  if (os.IsFile(path)) {
    os.RemoveFile(path);
    if (os.IsFile(path))
      return Fail(call, "Unable to delete temporary Revenue Code charge data file.");
  }

  std::unique_ptr<ChargeTable> table = OpenTable(call, open_table);
  if (!table) return false;
  std::vector<std::string> lines;
  const bool read = ReadCharges(*table, &lines);
  table->Close();
  if (!read) return Fail(call, "Unable to back up Revenue Codes charges data.");

  if (!os.WriteTextFile(path, ChargeFileText(lines))) {
    // A partly written file would be restored later as if it were whole.
    os.RemoveFile(path);
    return Fail(call, "Unable to write temporary Revenue Code charge data file.");
  }
  return true;
}

bool RestoreRevenueCodeCharges(context::Call& call, const ChargeTableFactory& open_table) {
  const std::string path = ChargeFilePath(call);
  if (!call.os.IsFile(path)) return true;
  std::string text;
  if (!ReadWholeFile(call.os, path, &text)) {
    return Fail(call, "Unable to read temporary Revenue Code charge data file.");
  }
  const std::vector<std::string> lines = SplitLines(text);

  std::unique_ptr<ChargeTable> table = OpenTable(call, open_table);
  if (!table) return false;
  const bool written = WriteCharges(*table, lines);
  table->Close();
  if (!written) return Fail(call, "Unable to restore Revenue Codes charges data.");
  return true;
}

}  // namespace tabmend::maint
