// One table a conversion works on: opened with its production index and a
// chosen tag, closed index first on every way out. Fields come in two
// kinds: an old field that a table of an older structure may lack reads as
// empty (or 0), while a field the conversion writes or walks by must be
// there, or the table answers false from ok() and the conversion fails
// rather than writing through a missing field.
//
// Close() is the conversion's last word on a table it wrote: buffered
// records reach the files only there, so its answer must be checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "context/call.h"
#include "xbase/opened_table.h"

namespace tabmend::convert {

enum class SeekAnswer {
  kFound,  // on the first (live, where asked) record whose key begins with the text
  kNone,   // no such record; the table is at end of file
  kError,  // the engine failed
};

class ConvertTable {
 public:
  explicit ConvertTable(context::Call& call);
  ConvertTable(const ConvertTable&) = delete;
  ConvertTable& operator=(const ConvertTable&) = delete;

  // Opens folder + base + ".dbf" with its ".mdx" and selects `tag` (empty:
  // record order). False when the table, its index or the tag is missing.
  bool Open(const std::string& folder, std::string_view base, std::string_view tag = {});
  // Index, then table; true when every write and close succeeded.
  bool Close();
  // Closes the index alone, so that a long run of appends keeps no tag up
  // to date; OpenIndex() opens it again (no tag selected), for a rebuild
  // with d4reindex. Each true on success.
  bool CloseIndex();
  bool OpenIndex();

  // For a table the conversion seeks, appends to and changes (through
  // Append and Write), in a run that ends in Reindex(): the records written
  // leave the index alone, and the seeks find the appended ones in a list
  // of their keys instead, which costs much less than a tree insert each.
  // The seeks must move forward in the first `ordered_width` bytes of the
  // selected tag's key (the claim key): the list lets go of keys the seeks
  // have moved past. A change to a record's key in that tag, a seek that
  // goes back, or a walk in tag order first makes the index whole again and
  // ends the deferral, so the answers are always those of a kept index.
  // True also when the tag cannot defer (not a plain ascending character
  // tag, or a unique tag in the index: it keeps its upkeep); false when the
  // engine failed.
  bool DeferIndexUpkeep(std::size_t ordered_width);
  // d4reindex, with the index following the table again first.
  bool Reindex();

  xbase::Table* table() const { return files_.table(); }

  // A field the conversion needs; null when missing, which makes ok() false.
  xbase::Field* Required(std::string_view name);
  // An old field that may be missing (null: reads as empty or 0).
  xbase::Field* Optional(std::string_view name);
  // False once a required field was missing.
  bool ok() const { return ok_; }

  // The first record in the selected order: true on a record, false at the
  // end of an empty table; *error set when the engine failed.
  bool Top(bool* error);
  // The next record: true on a record, false at the end; *error on failure.
  bool Skip(bool* error);

  // Prefix seeks in the selected tag. With `live_only` records marked
  // deleted are passed over. With the index upkeep deferred, the records
  // appended meanwhile come after those the index holds.
  SeekAnswer Seek(const std::string& prefix, bool live_only);
  SeekAnswer SeekNext(const std::string& prefix, bool live_only);

  // The largest value of `sequence` among the records whose key begins with
  // `prefix`, plus 1; 1 when there are none. False when the engine failed.
  // The records found include those marked deleted, so a number is never
  // given twice.
  bool NextSequence(const std::string& prefix, xbase::Field* sequence, long* next);

  // What a walk over the records of one claim and type makes of a record.
  enum class Seen {
    kCounts,        // its sequence counts
    kPassedOver,    // it is not one of those numbered together
    kAlreadyThere,  // it holds what would be appended: the walk stops
  };
  // NextSequence over the records `judge` lets count; when it finds one
  // already there, *already_there is set and *next is left alone. False
  // when the engine failed.
  bool NextSequenceUnless(const std::string& prefix, xbase::Field* sequence,
                          const std::function<Seen()>& judge, bool* already_there, long* next);

  // A blank record, current until the next move or Write(); false on failure.
  bool Append();
  // Writes the current record now; false on failure.
  bool Write();

 private:
  xbase::Field* Lookup(std::string_view name);

  // A record appended while the upkeep is deferred, under the selected tag.
  struct AppendedKey {
    std::string key;
    std::uint32_t recno;
  };
  // Before a seek for `prefix`: writes a pending append and moves the
  // horizon, or makes the index whole when the seek goes back. False when
  // the engine failed.
  bool BeforeDeferredSeek(std::string_view prefix);
  // The next appended record from appended_[from] on whose key begins with
  // `prefix`, made current.
  SeekAnswer SeekAppended(std::size_t from, const std::string& prefix, bool live_only);
  // Index following the table again and rebuilt; the deferral is over.
  bool CatchUp();
  // Whether the current record, changed but not appended by this run of
  // appends, keeps its key in the selected tag (and so its place for the
  // seeks).
  bool KeepsItsPlace();

  context::Call& call_;
  xbase::OpenedTable files_;
  std::string mdx_;
  xbase::Tag* tag_ = nullptr;
  bool ok_ = true;

  bool deferring_ = false;
  std::size_t ordered_width_ = 0;
  std::uint32_t indexed_records_ = 0;  // the records the index held at the deferral
  std::vector<AppendedKey> appended_;
  std::string horizon_;         // the furthest key head a seek asked for
  bool let_go_ = false;         // keys fell out of appended_ since the last rebuild
  bool unwritten_ = false;      // Append() not yet followed by Write()
  bool appended_since_seek_ = false;
  bool changed_index_ = false;  // records went past the index since the last rebuild
  // Where a seek that went on into appended_ stands; npos: in the index.
  std::size_t seek_at_ = static_cast<std::size_t>(-1);
};

// The field's text, trimmed; "" for a null field.
std::string Text(xbase::Field* field);
// The field's whole number (0 for a null or blank field).
long Number(xbase::Field* field);
// Assigns text or a number; false for a null field or a failed assignment.
bool SetText(xbase::Field* field, std::string_view text);
bool SetNumber(xbase::Field* field, long value);

}  // namespace tabmend::convert
