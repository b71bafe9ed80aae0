/*
 * Walks the provider table in record order and sets the flag on live "MCA" providers for whom at
 * least one identifier slot qualifies. The slot table gives the field names and the order of
 * trial; the field pointers are looked up once before the walk and then read for each record.
 */
#include "convert/provider_poa_required.h"

#include <iterator>

#include "convert/open_at_top.h"
#include "xbase/table_calls.h"

namespace tabmend::convert {

namespace {

// The provider's identifiers in the order they are tried.
struct IdentifierSlot {
  const char* id;
  const char* qualifier;
  bool bare_qualifies;  // without a qualifier the number alone decides
};

// Only the first slot accepts a number without a qualifier; the other two count under "1C" alone.
constexpr IdentifierSlot kSlots[] = {
    {"P_ID", "P_IDTP", true},
    {"P_ANSIID1", "P_ANSITP1", false},
    {"P_ANSIID2", "P_ANSITP2", false},
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IsPoaProviderNumber(std::string_view text) {
  // The length is tested first, so the indexing stays in range. "330123" passes and "331123" fails
  // on its third character; the first two may be anything, so "AB0123" passes too.
  return text.size() == 6 && text[2] == '0' && IsDigit(text[3]) && IsDigit(text[4]) &&
         IsDigit(text[5]);
}

bool ConvertProviderPoaRequired(context::Call& call, const std::string& /*old_folder*/,
                                const std::string& new_folder) {
  ConvertTable providers{call};
  bool any = false;
  if (!OpenAtTop(providers, new_folder, "bcprov", {}, &any)) return false;

  xbase::Field* lob = providers.Required("P_ID_LOB");
  struct Slot {
    xbase::Field* id;
    xbase::Field* qualifier;
    bool bare_qualifies;
  } slots[std::size(kSlots)];
  for (std::size_t i = 0; i < std::size(kSlots); ++i) {
    slots[i] = {providers.Required(kSlots[i].id), providers.Required(kSlots[i].qualifier),
                kSlots[i].bare_qualifies};
  }
  xbase::Field* flag = providers.Required("P_POAREQD");
  // Tested before the walk, because the loop reads and writes through these pointers.
  if (!providers.ok()) return false;

  bool error = false;
  for (bool on = any; on; on = providers.Skip(&error)) {
    if (xbase::d4deleted(providers.table()) != 0 || Text(lob) != "MCA") continue;
    bool qualifies = false;
    for (const Slot& slot : slots) {
      const std::string qualifier = Text(slot.qualifier);
      // An empty qualifier with "330123" qualifies in P_ID but not in P_ANSIID1. A slot that fails
      // on either part does not end the search; the next one is still tried.
      if ((qualifier == "1C" || (slot.bare_qualifies && qualifier.empty())) &&
          IsPoaProviderNumber(Text(slot.id))) {
        qualifies = true;
        break;
      }
    }
    // A provider that does not qualify is not written at all, so a "Y" it already has remains.
    if (qualifies && (!SetText(flag, "Y") || !providers.Write())) return false;
  }
  if (error) return false;
  return providers.Close();
}

}  // namespace tabmend::convert
