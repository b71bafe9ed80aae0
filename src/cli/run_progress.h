// What the command shows of an update or reindex run: an observer that
// prints one line per update or table that did work (and a bar during long
// copies when standard error is a terminal), keeps what it saw, and prints
// the summary, the words about a failure, or all of it as JSON.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "context/run_observer.h"

namespace tabmend::cli {

struct CarriedTable {
  std::string table;
  long records = 0;
};

struct ReplacedFolder {
  std::string folder;  // below the data directory; "" for the data directory
  std::vector<CarriedTable> tables;
};

// An update that replaced tables.
struct DoneUpdate {
  int number = 0;
  std::vector<ReplacedFolder> folders;
  double seconds = 0;
};

struct PutBackFile {
  int update = 0;
  std::string folder, file, from;
};

class RunProgress final : public context::RunObserver {
 public:
  // `lines`: where the per-update lines go; null for none. `bar`: draw a
  // bar on standard error during copies of many records.
  RunProgress(std::FILE* lines, bool bar);

  void RunStarting(const std::string& release, int first_update) override;
  void UpdateStarted(int number) override;
  void TableCopied(const std::string& folder, const std::string& base, long records) override;
  void CopyProgress(const std::string& base, long done, long total) override;
  void FolderReplaced(int number, const std::string& folder,
                      const std::vector<std::string>& tables) override;
  void UpdateFinished(int number, bool ok) override;
  void FilePutBack(int number, const std::string& folder, const std::string& file,
                   const std::string& from) override;
  void RunStopped(int number, const std::string& message) override;
  void TableReindexed(const std::string& folder, const std::string& base) override;

  // After an update run: a summary line, or what stopped it and what was
  // put back. `error_text` is the entry's failure text (empty on success).
  void PrintUpdateSummary(std::FILE* out, bool ok, const std::string& error_text) const;
  // The same as one JSON object; the shape is in doc/tabmend.1.txt.
  void PrintUpdateJson(std::FILE* out, bool ok, const std::string& error_text) const;
  // After a reindex run.
  void PrintReindexSummary(std::FILE* out, bool ok) const;

 private:
  using Clock = std::chrono::steady_clock;
  double Since(Clock::time_point start) const {
    return std::chrono::duration<double>(Clock::now() - start).count();
  }
  void ClearBar();

  std::FILE* lines_;
  bool bar_;
  bool bar_drawn_ = false;
  Clock::time_point run_start_ = Clock::now();
  Clock::time_point step_start_ = run_start_;
  std::string release_;
  int first_update_ = 0;
  int updates_run_ = 0;
  std::vector<CarriedTable> copied_;  // working copies filled, not yet installed
  DoneUpdate current_;
  std::vector<DoneUpdate> done_;
  int stopped_at_ = 0;
  std::vector<PutBackFile> put_back_;
  std::vector<std::string> reindexed_;
};

// Whether standard error is a terminal.
bool StderrIsTerminal();

}  // namespace tabmend::cli
