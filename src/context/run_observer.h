// What a run reports while it works, for a caller that wants to show it.
// The library's entries leave the observer empty (the installer shows
// nothing); the tabmend command fills it to print progress. Every event has
// an empty default, so an observer takes only what it shows. Events never
// change what a run does.
#pragma once

#include <string>
#include <vector>

namespace tabmend::context {

class RunObserver {
 public:
  virtual ~RunObserver() = default;

  // The release found and the first update the run starts from (0: the
  // release needs none).
  virtual void RunStarting(const std::string& release, int first_update) {
    (void)release, (void)first_update;
  }
  virtual void UpdateStarted(int number) { (void)number; }
  // One working copy filled: `folder` is the working folder, `records` the
  // records it now holds.
  virtual void TableCopied(const std::string& folder, const std::string& base, long records) {
    (void)folder, (void)base, (void)records;
  }
  // Now and then during a copy of `total` records.
  virtual void CopyProgress(const std::string& base, long done, long total) {
    (void)base, (void)done, (void)total;
  }
  // The new tables are in place in `folder` (below the data directory, ""
  // for the data directory itself).
  virtual void FolderReplaced(int number, const std::string& folder,
                              const std::vector<std::string>& tables) {
    (void)number, (void)folder, (void)tables;
  }
  virtual void UpdateFinished(int number, bool ok) { (void)number, (void)ok; }
  // A rollback put `file` back into `folder` from its copy in `from`.
  virtual void FilePutBack(int number, const std::string& folder, const std::string& file,
                           const std::string& from) {
    (void)number, (void)folder, (void)file, (void)from;
  }
  // The run stopped at update `number` with `message`, after its rollback.
  virtual void RunStopped(int number, const std::string& message) {
    (void)number, (void)message;
  }
  // The reindex entry mended and rebuilt one table.
  virtual void TableReindexed(const std::string& folder, const std::string& base) {
    (void)folder, (void)base;
  }
};

}  // namespace tabmend::context
