// Every numbered update, in running order, with everything that tells one
// from another: its procedure, tables, folders, update-needed test, clone
// folder, memo rule, locate check and data conversion.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "replace/need_test.h"
#include "replace/table_files.h"

namespace tabmend::engine {

enum class Template {
  kSingleTable,         // one table of the data directory
  kSingleTableVariant,  // the same with a locate check and/or a conversion
  kMultiFolder,         // the data directory and every claim archive folder that needs it
  kAllFolder,           // the data directory and every claim archive folder, unconditionally
  kIntroduction,        // copies missing new tables into every claim folder
};

using MemoRule = replace::MemoRule;

enum class Conversion {
  kNone,
  kPhysicianIds,
  kReferringFacilityIds,
  kPurchasedServiceIds,
  kLineProviderIds,
  kPatientCbsa,
  kProviderPoaRequired,
  kClaimDayCounts,
  kSubmitterVersions,
  kAttachNarratives,
  kClaimDetails,
  kClaimPayers,
  kLineDetails,
};

struct CatalogueRow {
  int number = 0;
  Template kind = Template::kSingleTable;
  // Base names in the order every per-folder operation handles them; for an
  // introduction the tables brought in. Unused places are empty.
  std::array<std::string_view, 5> tables{};
  // Empty: the data directory alone. Otherwise the table file whose presence
  // makes a claim archive folder part of the update.
  std::string_view marker;
  // Made on the first table (for the tag kind, on its .mdx). Unused by
  // introductions.
  replace::NeedTest test;
  int clone = 0;  // "updt" + four digits
  MemoRule memo = MemoRule::kNo;
  bool locate = false;
  Conversion conversion = Conversion::kNone;

  std::size_t TableCount() const {
    std::size_t n = 0;
    while (n < tables.size() && !tables[n].empty()) ++n;
    return n;
  }
};

// The 88 updates, in ascending order of number.
std::span<const CatalogueRow> Catalogue();

}  // namespace tabmend::engine
