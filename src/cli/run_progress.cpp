/*
 * Collects the events of a run and turns them into progress lines, a bar on standard error and a
 * closing report. An update passes through UpdateStarted, which resets the working state,
 * TableCopied, which queues record counts, FolderReplaced, which takes them from that queue, and
 * UpdateFinished, which files the update in done_ if it succeeded and replaced something. The
 * print methods read what has been gathered without changing it, so they belong after the run's
 * last event. An update number of 0 stands for "none" throughout the stored state.
 */
#include "cli/run_progress.h"

#include <set>

#include "cli/json_text.h"
#include "cli/run_words.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tabmend::cli {

namespace {

// Copies shorter than this finish before a bar would tell anything.
constexpr long kBarRecords = 20000;
constexpr int kBarWidth = 30;

// Only exactly 1 takes the bare word: 1 gives "1 table", 0 gives "0 tables". The word must form
// its plural with "s".
std::string Plural(long n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// Names each table once, in the order first met, even when several folders hold it. The linear
// search keeps that order, which a sorted set would lose.
std::string TableNames(const std::vector<ReplacedFolder>& folders) {
  std::vector<std::string> names;
  for (const ReplacedFolder& f : folders) {
    for (const CarriedTable& t : f.tables) {
      bool seen = false;
      for (const std::string& n : names) seen = seen || n == t.table;
      if (!seen) names.push_back(t.table);
    }
  }
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

long Records(const std::vector<ReplacedFolder>& folders) {
  long n = 0;
  for (const ReplacedFolder& f : folders) {
    for (const CarriedTable& t : f.tables) n += t.records;
  }
  return n;
}

// A single folder is named and several are only counted: "in the data folder" against "in 3
// folders".
std::string FoldersText(const std::vector<ReplacedFolder>& folders) {
  if (folders.size() == 1) return "in the " + FolderName(folders[0].folder);
  return "in " + Plural(static_cast<long>(folders.size()), "folder");
}

// The backup folder a put-back file came from, without the folder below
// the data directory and the "original\" of a run's first backup.
std::string BackupRoot(const PutBackFile& f) {
  std::string from = f.from;
  // "original\" has to go first, because it stands behind the folder and would hide it from the
  // second comparison. With folder "archub92\2001\", "D:\b\archub92\2001\original\" becomes
  // "D:\b\archub92\2001\" and then "D:\b\".
  const std::string original = "original\\";
  if (from.size() >= original.size() && from.compare(from.size() - original.size(), original.size(), original) == 0) {
    from.resize(from.size() - original.size());
  }
  // For the data directory the folder is empty; the comparison then matches trivially and cuts
  // nothing.
  if (from.size() >= f.folder.size() && from.compare(from.size() - f.folder.size(), f.folder.size(), f.folder) == 0) {
    from.resize(from.size() - f.folder.size());
  }
  return from;
}

}  // namespace

bool StderrIsTerminal() {
#if defined(_WIN32)
  return _isatty(_fileno(stderr)) != 0;
#else
  return ::isatty(2) != 0;
#endif
}

// Both clocks start when the object is built, through their member initialisers, so the total time
// in a summary also includes whatever happens between construction and the run.
RunProgress::RunProgress(std::FILE* lines, bool bar) : lines_(lines), bar_(bar) {}

void RunProgress::RunStarting(const std::string& release, int first_update) {
  // A first update of 0 is what PrintUpdateSummary later reads as "the tables are current"; the
  // JSON shows it as null.
  release_ = release;
  first_update_ = first_update;
}

void RunProgress::UpdateStarted(int number) {
  // Counts each update that starts, including those that replace nothing; done_ holds only the
  // ones that did.
  ++updates_run_;
  current_ = {number, {}, 0};
  // Copies left from the previous update are dropped, so that their record counts cannot be
  // matched to this update's tables.
  copied_.clear();
  step_start_ = Clock::now();
}

void RunProgress::TableCopied(const std::string& folder, const std::string& base, long records) {
  (void)folder;
  ClearBar();
  // The folder is not stored with the count; FolderReplaced has to find it again by table name and
  // order.
  copied_.push_back({base, records});
}

void RunProgress::CopyProgress(const std::string& base, long done, long total) {
  // The limit on short copies also keeps a total of 0 away from the divisions below.
  if (!bar_ || total < kBarRecords) return;
  // The fraction is cut down, not rounded: 5000 of 20000 records gives 7.5, so 7 marks, beside
  // 25%. `done` must lie between 0 and `total`, as the result becomes the length of a string.
  const int filled = static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * kBarWidth);
  std::fprintf(stderr, "\r  %s %-8s [%-*s] %3ld%%", UpdateName(current_.number).c_str(), base.c_str(),
               kBarWidth, std::string(static_cast<std::size_t>(filled), '#').c_str(),
               done * 100 / total);
  std::fflush(stderr);
  bar_drawn_ = true;
}

void RunProgress::ClearBar() {
  if (!bar_drawn_) return;
  // Overwrites the bar with 60 blanks and returns to the line's start. The bar takes 59 columns
  // with a four-digit update number and a table name of up to 8 characters, so a longer bar text
  // needs a larger width here.
  std::fprintf(stderr, "\r%*s\r", kBarWidth + 30, "");
  bar_drawn_ = false;
}

void RunProgress::FolderReplaced(int number, const std::string& folder,
                                 const std::vector<std::string>& tables) {
  (void)number;
  ReplacedFolder replaced{folder, {}};
  // The working copies are filled in the order the folders are installed.
  for (const std::string& base : tables) {
    // The count stays 0 when no copy of that name was reported.
    CarriedTable carried{base, 0};
    // The first copy with the right name is taken and removed, so that the next folder with the
    // same table gets its own. If bcclaim was copied with 4 records and then with 9, the first
    // folder installed shows 4 and the second 9.
    for (auto it = copied_.begin(); it != copied_.end(); ++it) {
      if (it->table == base) {
        carried = *it;
        copied_.erase(it);
        // The loop must end here, because erasing has invalidated the iterator.
        break;
      }
    }
    replaced.tables.push_back(carried);
  }
  current_.folders.push_back(std::move(replaced));
}

void RunProgress::UpdateFinished(int number, bool ok) {
  (void)number;
  ClearBar();
  current_.seconds = Since(step_start_);
  // A failed update or one without replaced folders gets no line and stays out of done_, and so
  // out of the totals in the summary and the JSON.
  if (!ok || current_.folders.empty()) return;
  done_.push_back(current_);
  if (lines_ != nullptr) {
    std::fprintf(lines_, "%s: %s %s, %s carried, %.2f s\n", UpdateName(current_.number).c_str(),
                 TableNames(current_.folders).c_str(), FoldersText(current_.folders).c_str(),
                 Plural(Records(current_.folders), "record").c_str(), current_.seconds);
    std::fflush(lines_);
  }
}

void RunProgress::FilePutBack(int number, const std::string& folder, const std::string& file,
                              const std::string& from) {
  put_back_.push_back({number, folder, file, from});
}

void RunProgress::RunStopped(int number, const std::string& message) {
  (void)message;
  // The message is not kept; the print methods receive the failure text from their caller.
  stopped_at_ = number;
}

void RunProgress::TableReindexed(const std::string& folder, const std::string& base) {
  ClearBar();
  reindexed_.push_back(folder + base);
  if (lines_ != nullptr) {
    std::fprintf(lines_, "reindexed %s%s.DBF, %.2f s\n", folder.c_str(), base.c_str(), Since(step_start_));
    std::fflush(lines_);
  }
  // Reindexing has no start event per table, so the end of one table is the start of the next. In
  // a pure reindex run the first table's time counts from construction.
  step_start_ = Clock::now();
}

void RunProgress::PrintUpdateSummary(std::FILE* out, bool ok, const std::string& error_text) const {
  std::set<std::string> folders;
  std::size_t tables = 0;
  long records = 0;
  for (const DoneUpdate& u : done_) {
    for (const ReplacedFolder& f : u.folders) {
      // Folders are counted once for the whole run, but a table counts again for each update that
      // replaced it.
      folders.insert(f.folder);
      tables += f.tables.size();
    }
    records += Records(u.folders);
  }
  const std::string release = release_.empty() ? "" : "release " + release_ + ", ";
  if (ok) {
    if (first_update_ == 0) {
      std::fprintf(out, "done: %sthe tables are current, nothing to do\n", release.c_str());
      return;
    }
    // The two update counts differ on purpose: the first is the updates that started, the second
    // those that replaced tables.
    std::fprintf(out, "done: %s%s from %s run, %s replaced %s in %s, %s carried, %.2f s\n",
                 release.c_str(), Plural(updates_run_, "update").c_str(), UpdateName(first_update_).c_str(),
                 Plural(static_cast<long>(done_.size()), "update").c_str(),
                 Plural(static_cast<long>(tables), "table").c_str(),
                 Plural(static_cast<long>(folders.size()), "folder").c_str(),
                 Plural(records, "record").c_str(), Since(run_start_));
    return;
  }
  if (stopped_at_ == 0) {
    // Stopped before any update: the directories, the release or a journal.
    std::fprintf(out, "the update did not start: %s\nNo update ran.\n", error_text.c_str());
    return;
  }
  std::fprintf(out, "the run stopped at %s: %s\n", UpdateName(stopped_at_).c_str(), error_text.c_str());
  if (put_back_.empty()) {
    std::fprintf(out, "No table had been changed yet, so nothing needed putting back.\n");
  } else {
    std::set<std::string> put_folders, roots, put_tables;
    for (const PutBackFile& f : put_back_) {
      put_folders.insert(FolderName(f.folder));
      roots.insert(BackupRoot(f));
      // Files are reduced to folder plus name before the first dot, so several files of one table
      // count as one table. The folder is part of the key because the same table name occurs in
      // more than one folder.
      put_tables.insert(f.folder + f.file.substr(0, f.file.find('.')));
    }
    std::string where;
    for (const std::string& f : put_folders) where += (where.empty() ? "" : ", ") + f;
    std::fprintf(out,
                 "Rolled back: %s of %s put back in %s (%s) from the backups, so every table is as it "
                 "was before the run.\n",
                 Plural(static_cast<long>(put_back_.size()), "file").c_str(),
                 Plural(static_cast<long>(put_tables.size()), "table").c_str(),
                 Plural(static_cast<long>(put_folders.size()), "folder").c_str(), where.c_str());
    for (const std::string& root : roots) {
      std::fprintf(out,
                   "The backups stay in %s (the state from before the run in the original\\ "
                   "sub-folders).\n",
                   root.c_str());
    }
  }
  std::fprintf(out,
               "Mend what the message names, then run the update again; `tabmend plan` shows what it "
               "would do.\n");
}

void RunProgress::PrintUpdateJson(std::FILE* out, bool ok, const std::string& error_text) const {
  std::string j = "{\n  \"release\": " + JsonOrNull(release_) + ",\n  \"first_update\": " +
                  (first_update_ == 0 ? std::string("null") : std::to_string(first_update_)) + ",\n";
  j += "  \"updates_run\": " + std::to_string(updates_run_) + ",\n  \"updates\": [";
  // On a failed run this still lists the updates that finished before the stop; "put_back" below
  // tells which files were restored afterwards.
  for (std::size_t i = 0; i < done_.size(); ++i) {
    const DoneUpdate& u = done_[i];
    j += std::string(i == 0 ? "" : ",") + "\n    {\"number\": " + std::to_string(u.number) + ", \"folders\": [";
    for (std::size_t k = 0; k < u.folders.size(); ++k) {
      const ReplacedFolder& f = u.folders[k];
      j += std::string(k == 0 ? "" : ", ") + "{\"folder\": " + JsonString(f.folder) + ", \"tables\": [";
      for (std::size_t t = 0; t < f.tables.size(); ++t) {
        j += std::string(t == 0 ? "" : ", ") + "{\"table\": " + JsonString(f.tables[t].table) +
             ", \"records\": " + std::to_string(f.tables[t].records) + "}";
      }
      j += "]}";
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", u.seconds);
    j += std::string("], \"seconds\": ") + seconds + "}";
  }
  j += done_.empty() ? "],\n" : "\n  ],\n";
  j += std::string("  \"ok\": ") + (ok ? "true" : "false") + ",\n  \"failure\": ";
  if (ok) {
    j += "null\n}\n";
  } else {
    // "update" is null when the run stopped before any update, the case the text summary words as
    // "did not start".
    j += "{\"update\": " + (stopped_at_ == 0 ? std::string("null") : std::to_string(stopped_at_)) +
         ", \"message\": " + JsonString(error_text) + ", \"put_back\": [";
    for (std::size_t i = 0; i < put_back_.size(); ++i) {
      const PutBackFile& f = put_back_[i];
      j += std::string(i == 0 ? "" : ",") + "\n    {\"update\": " + std::to_string(f.update) +
           ", \"folder\": " + JsonString(f.folder) + ", \"file\": " + JsonString(f.file) +
           ", \"from\": " + JsonString(f.from) + "}";
    }
    // Closes the put_back list, the failure object and the whole object, in that order.
    j += put_back_.empty() ? "]}\n}\n" : "\n  ]}\n}\n";
  }
  std::fputs(j.c_str(), out);
}

void RunProgress::PrintReindexSummary(std::FILE* out, bool ok) const {
  if (!ok) return;  // the entry's text says which table stopped it
  std::fprintf(out, "done: %s reindexed, %.2f s\n",
               Plural(static_cast<long>(reindexed_.size()), "table").c_str(), Since(run_start_));
}

}  // namespace tabmend::cli
