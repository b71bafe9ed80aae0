#include "convert/attach_narratives.h"

#include <array>
#include <map>
#include <optional>

#include "context/directories.h"
#include "convert/claim_key.h"
#include "convert/convert_table.h"
#include "convert/memo_text.h"
#include "convert/narrative_text.h"
#include "xbase/index_calls.h"
#include "xbase/table_calls.h"

namespace tabmend::convert {

namespace {

constexpr std::string_view kTable = "bsattach";
constexpr std::string_view kTag = "L_CLAIM";
constexpr std::array<std::string_view, 3> kOldTexts{"A_TRIPNAR", "A_STRCNAR", "A_CHIDESC"};
constexpr std::array<std::string_view, 3> kNewTexts{"A_TRIPDSC", "A_STRCDSC", "A_CHIRDSC"};

using Texts = std::array<std::string, 3>;
// One claim's narratives by line; the first record of a line that has any
// text is the one kept.
using ClaimNarratives = std::map<long, Texts>;

struct NarrativeFields {
  xbase::Field* line = nullptr;
  std::array<xbase::Field*, 3> texts{};
};

// Every record changed is locked first. The locks are let go every so many
// records rather than held to the end: each one held makes taking the next
// dearer, in the engine and in the system's lock list alike.
constexpr long kLocksHeld = 256;

class NewRecords {
 public:
  NewRecords(ConvertTable& table, const NarrativeFields& fields) : table_(table), fields_(fields) {}

  // Writes the narratives into every live record of the claim.
  bool ApplyClaimNarratives(ClaimNumber claim, const ClaimNarratives& narratives) {
    const std::string key = ClaimKey(claim);
    for (SeekAnswer at = table_.Seek(key, true); at != SeekAnswer::kNone;
         at = table_.SeekNext(key, true)) {
      if (at == SeekAnswer::kError) return false;
      const auto found = narratives.find(Number(fields_.line));
      if (found != narratives.end() && !Change(found->second)) return false;
    }
    return true;
  }

 private:
  bool Change(const Texts& texts) {
    xbase::Table* t = table_.table();
    if (xbase::d4lockInternal(t, xbase::d4recNoLow(t), 1, 1) != 0) return false;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      // An empty text leaves what the field holds.
      if (!texts[i].empty() && xbase::f4memoAssign(fields_.texts[i], texts[i]) != 0) return false;
    }
    if (!table_.Write()) return false;
    if (++held_ < kLocksHeld) return true;
    held_ = 0;
    return xbase::d4unlock(t) == 0;
  }

  ConvertTable& table_;
  const NarrativeFields& fields_;
  long held_ = 0;
};

bool Convert(context::Call& call, const std::string& old_folder, const std::string& new_folder,
             ConvertTable& old_table, ConvertTable& new_table) {
  if (!old_table.Open(old_folder, kTable, kTag) || !new_table.Open(new_folder, kTable, kTag)) {
    return false;
  }
  NarrativeFields old_side;
  for (std::size_t i = 0; i < kOldTexts.size(); ++i) {
    old_side.texts[i] = old_table.Optional(kOldTexts[i]);
    // A table of a structure without the narratives has none to carry.
    if (old_side.texts[i] == nullptr) return true;
  }
  xbase::Field* old_claim = old_table.Required("CLAIM");
  old_side.line = old_table.Required("LINE");
  NarrativeFields new_side;
  new_side.line = new_table.Required("LINE");
  for (std::size_t i = 0; i < kNewTexts.size(); ++i) new_side.texts[i] = new_table.Required(kNewTexts[i]);
  if (!old_table.ok() || !new_table.ok()) return false;

  NewRecords records(new_table, new_side);
  ClaimNarratives narratives;
  std::optional<ClaimNumber> current;
  bool error = false;
  for (bool on = old_table.Top(&error); on; on = old_table.Skip(&error)) {
    if (xbase::d4deleted(old_table.table()) != 0) continue;
    ClaimNumber claim = 0;
    if (!ReadClaimNumber(old_claim, &claim)) return false;
    if (claim != current) {
      if (!narratives.empty() && !records.ApplyClaimNarratives(*current, narratives)) return false;
      current = claim;
      narratives.clear();
    }
    Texts texts;
    bool any = false;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      std::string memo;
      if (!ReadMemoText(call, old_side.texts[i], &memo)) return false;
      texts[i] = CleanNarrativeText(memo);
      any = any || !texts[i].empty();
    }
    if (any) narratives.emplace(Number(old_side.line), std::move(texts));
  }
  if (error) return false;
  if (!narratives.empty() && !records.ApplyClaimNarratives(*current, narratives)) return false;
  return xbase::d4pack(new_table.table()) == 0 && xbase::d4reindex(new_table.table()) == 0;
}

}  // namespace

bool ConvertAttachNarratives(context::Call& call, const std::string& old_folder,
                             const std::string& new_folder) {
  ConvertTable old_table(call);
  ConvertTable new_table(call);
  const bool converted =
      Convert(call, context::AddTrailingBackslash(old_folder),
              context::AddTrailingBackslash(new_folder), old_table, new_table);
  const bool old_closed = old_table.Close();
  const bool new_closed = new_table.Close();
  xbase::code4errorCode(call.state.EngineHandle, 0);
  return converted && old_closed && new_closed;
}

}  // namespace tabmend::convert
