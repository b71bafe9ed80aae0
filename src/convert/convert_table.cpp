#include "convert/convert_table.h"

#include "context/trim.h"
#include "xbase/index_calls.h"
#include "xbase/table_calls.h"

namespace tabmend::convert {

namespace {

bool Moved(int answer, bool* error) {
  *error = answer != xbase::r4success && answer != xbase::r4eof;
  return answer == xbase::r4success;
}

}  // namespace

ConvertTable::ConvertTable(context::Call& call)
    : call_(call), files_(call.state.EngineHandle) {}

bool ConvertTable::Open(const std::string& folder, std::string_view base, std::string_view tag) {
  const std::string path = folder + std::string(base);
  mdx_ = path + ".mdx";
  if (!files_.Open(path + ".dbf", mdx_)) return false;
  if (tag.empty()) return true;
  xbase::Tag* selected = xbase::i4tag(files_.index(), std::string(tag));
  return selected != nullptr && xbase::d4tagSelectP(files_.table(), selected) == 0;
}

bool ConvertTable::Close() { return files_.Close(); }

bool ConvertTable::CloseIndex() { return files_.CloseIndex(); }

bool ConvertTable::OpenIndex() { return files_.index() == nullptr && files_.OpenIndex(mdx_); }

xbase::Field* ConvertTable::Lookup(std::string_view name) {
  if (table() == nullptr) return nullptr;
  xbase::Field* field = xbase::d4field(table(), std::string(name));
  // A missing field is an answer, not an error that lingers.
  if (field == nullptr) xbase::code4errorCode(call_.state.EngineHandle, 0);
  return field;
}

xbase::Field* ConvertTable::Required(std::string_view name) {
  xbase::Field* field = Lookup(name);
  if (field == nullptr) ok_ = false;
  return field;
}

xbase::Field* ConvertTable::Optional(std::string_view name) { return Lookup(name); }

bool ConvertTable::Top(bool* error) { return Moved(xbase::d4top(table()), error); }

bool ConvertTable::Skip(bool* error) { return Moved(xbase::d4skip(table(), 1), error); }

SeekAnswer ConvertTable::Seek(const std::string& prefix, bool live_only) {
  const int answer = xbase::d4seek(table(), prefix);
  if (answer == xbase::r4after || answer == xbase::r4eof) return SeekAnswer::kNone;
  if (answer != xbase::r4success) return SeekAnswer::kError;
  if (live_only && xbase::d4deleted(table()) != 0) return SeekNext(prefix, true);
  return SeekAnswer::kFound;
}

SeekAnswer ConvertTable::SeekNext(const std::string& prefix, bool live_only) {
  for (;;) {
    const int answer = xbase::d4seekNext(table(), prefix);
    if (answer == xbase::r4after || answer == xbase::r4eof) return SeekAnswer::kNone;
    if (answer != xbase::r4success) return SeekAnswer::kError;
    if (!live_only || xbase::d4deleted(table()) == 0) return SeekAnswer::kFound;
  }
}

bool ConvertTable::NextSequence(const std::string& prefix, xbase::Field* sequence, long* next) {
  bool already_there = false;
  return NextSequenceUnless(prefix, sequence, [] { return Seen::kCounts; }, &already_there, next);
}

bool ConvertTable::NextSequenceUnless(const std::string& prefix, xbase::Field* sequence,
                                      const std::function<Seen()>& judge, bool* already_there,
                                      long* next) {
  if (sequence == nullptr) return false;
  *already_there = false;
  long largest = 0;
  for (SeekAnswer at = Seek(prefix, false); at != SeekAnswer::kNone; at = SeekNext(prefix, false)) {
    if (at == SeekAnswer::kError) return false;
    switch (judge()) {
      case Seen::kCounts: break;
      case Seen::kPassedOver: continue;
      case Seen::kAlreadyThere: *already_there = true; return true;
    }
    const long value = Number(sequence);
    if (value > largest) largest = value;
  }
  *next = largest + 1;
  return true;
}

bool ConvertTable::Append() { return xbase::d4appendBlank(table()) == 0; }

bool ConvertTable::Write() {
  return xbase::d4writeLow(table(), xbase::d4recNoLow(table()), 0, 0) == 0;
}

std::string Text(xbase::Field* field) {
  if (field == nullptr) return {};
  return std::string(context::Trim(xbase::f4str(field)));
}

long Number(xbase::Field* field) { return field == nullptr ? 0 : xbase::f4int(field); }

bool SetText(xbase::Field* field, std::string_view text) {
  return field != nullptr && xbase::f4assign(field, text) == 0;
}

bool SetNumber(xbase::Field* field, long value) {
  return field != nullptr && xbase::f4assignInt(field, value) == 0;
}

}  // namespace tabmend::convert
