/*
 * Holds the updates as a table built at compile time, which other code walks through Catalogue().
 * Small helpers build each row's update-needed test, Optional and AtDataDir adjust a finished
 * test, and Row ties it to the row's first table. CatalogueUpdates turns the rows into steps to
 * run, while FindOldStructures only asks their tests, so a change to a row alters both what a run
 * does and what is reported as old. Several rows work on the same table one after another, which
 * is why their order matters.
 */
#include "engine/catalogue.h"

namespace tabmend::engine {

namespace {

using replace::NeedKind;
using replace::NeedTest;
using replace::NeedWhere;
using T = Template;
using M = MemoRule;
using C = Conversion;
using Tables = std::array<std::string_view, 5>;

// Fits an update that brings a field in: the test asks for the update until the field exists, and
// a table that already has it is passed over. The table name is left open here, because Row
// supplies it.
constexpr NeedTest Absent(std::string_view field) { return {NeedKind::kFieldAbsent, {}, field}; }
// The reverse of Absent, for an update after which the old field is gone. Row 107 is needed as
// long as "bcclaim" still has C_ATTEND, and its conversion is run together with that replacement.
constexpr NeedTest Present(std::string_view field) {
  return {NeedKind::kFieldPresent, {}, field};
}
// The limit is exclusive, so n is the width at which the update is no longer needed. PT_L_NAME
// with width 35 satisfies row 132, which asks for 35, but still needs row 161, which asks for 60.
constexpr NeedTest WidthBelow(std::string_view field, int n) {
  return {NeedKind::kWidthBelow, {}, field, n};
}
// Counts decimals, not the total width, and is exclusive too: L_NDCCOST with 2 decimals needs row
// 126, with 3 it does not.
constexpr NeedTest DecimalsBelow(std::string_view field, int n) {
  return {NeedKind::kDecimalsBelow, {}, field, n};
}
// For a field that had no decimals before the update; it takes no limit, so a field with even one
// decimal counts as done.
constexpr NeedTest DecimalsZero(std::string_view field) {
  return {NeedKind::kDecimalsZero, {}, field};
}
// Takes an index tag where the other helpers take a field. Row 133 uses it because its test looks
// at the index of "upin" and not at the fields, so a table with the right fields can still need
// the update.
constexpr NeedTest TagAbsent(std::string_view tag) { return {NeedKind::kTagAbsent, {}, tag}; }
// For introductions, which are decided by whether the new tables' files are there and not by a
// structure test.
constexpr NeedTest None() { return {}; }
// A table missing from the data directory needs nothing.
constexpr NeedTest Optional(NeedTest test) {
  // The test is passed by value, so this changes a copy, and the wrappers can be nested in either
  // order, as in rows 158 and 173. Row 172 shows the use: its folders are chosen by "bsclaim.dbf",
  // so one of them may have no "bsrecid" to test.
  test.optional_table = true;
  return test;
}
// Made on the data directory's table whatever folder is being updated.
constexpr NeedTest AtDataDir(NeedTest test) {
  // In a row that is tested folder by folder, such as 158, each folder then gets the answer of the
  // data directory's table. The claim folders are therefore replaced or left alone together,
  // whatever the width in their own copies.
  test.where = NeedWhere::kDataDir;
  return test;
}

// Marker of the single-table rows, which have no claim folders to search for. NeedWhere::kDataDir
// is a different thing: it says where a test is made, not which folders take part.
constexpr std::string_view kDataDir = "";

// Arguments follow the member order of CatalogueRow, because the return fills the members by
// position. A member added or moved there has to be matched here.
constexpr CatalogueRow Row(int number, Template kind, Tables tables, std::string_view marker,
                           NeedTest test, int clone, MemoRule memo, bool locate,
                           Conversion conversion) {
  // The test is tied to the first table, so the order within tables matters. Row 107 lists
  // "bcclaim" before "bcrecid" because C_ATTEND is looked up in "bcclaim"; the second table is
  // replaced along with it and has no test of its own.
  test.table = tables[0];
  return {number, kind, tables, marker, test, clone, memo, locate, conversion};
}

// Names for the bare bool in a row. This flag, not the template, is what is handed on to the
// update: rows 121 and 147 are of the variant kind and still have no locate check.
constexpr bool kLocate = true;
constexpr bool kNoLocate = false;

// Keep the rows in ascending order of number: FindOldStructures notes updates in the order it
// meets them, and its lists are meant to be ascending. A number must also lie within 91..203,
// since AppliedFlags reports any other as not set. Gaps are fine, as rows are found by walking the
// table and not by index. Reading row 153: "bcclaim" and "bcccodes" are replaced in the data
// directory and in claim folders holding "bcclaim.dbf", if C_ODIAG18 is absent, from clone folder
// "updt0060", with a locate check and the day count conversion.
constexpr CatalogueRow kCatalogue[] = {
    Row(92, T::kSingleTable, {"submit"}, kDataDir, Absent("S_SPLT837"), 36, M::kNo, kNoLocate, C::kNone),
    Row(94, T::kSingleTable, {"bcprov"}, kDataDir, Absent("P_PLMATCH"), 37, M::kYes, kNoLocate, C::kNone),
    Row(95, T::kSingleTable, {"bsprov"}, kDataDir, Absent("P_PLMATCH"), 37, M::kYes, kNoLocate, C::kNone),
    Row(100, T::kAllFolder, {"bccpayer"}, "bccpayer.dbf", AtDataDir(Absent("CP_ICNTRY")), 39, M::kNo, kNoLocate, C::kNone),
    Row(102, T::kAllFolder, {"bscpayer"}, "bscpayer.dbf", AtDataDir(Absent("CP_ICNTRY")), 39, M::kNo, kNoLocate, C::kNone),
    Row(104, T::kSingleTable, {"submit"}, kDataDir, Absent("S_PROVBRK"), 39, M::kNo, kNoLocate, C::kNone),
    Row(105, T::kSingleTable, {"bcprov"}, kDataDir, Absent("P_NPI"), 40, M::kYes, kNoLocate, C::kNone),
    Row(106, T::kIntroduction, {"bcrecid", "bcrecnm"}, "bcclaim.dbf", None(), 40, M::kNo, kNoLocate, C::kNone),
    Row(107, T::kMultiFolder, {"bcclaim", "bcrecid"}, "bcclaim.dbf", Present("C_ATTEND"), 40, M::kIfPresent, kNoLocate, C::kPhysicianIds),
    Row(110, T::kSingleTable, {"upin"}, kDataDir, WidthBelow("UPIN", 30), 41, M::kNo, kNoLocate, C::kNone),
    Row(111, T::kSingleTable, {"facility"}, kDataDir, WidthBelow("FAC_ID", 30), 41, M::kNo, kNoLocate, C::kNone),
    Row(112, T::kSingleTable, {"bsprov"}, kDataDir, Absent("P_NPI"), 41, M::kYes, kNoLocate, C::kNone),
    Row(113, T::kIntroduction, {"bsrecid", "bsrecnm"}, "bsclaim.dbf", None(), 41, M::kNo, kNoLocate, C::kNone),
    Row(114, T::kSingleTable, {"bsroster"}, kDataDir, Absent("R_REFNPI"), 41, M::kNo, kNoLocate, C::kNone),
    Row(115, T::kMultiFolder, {"bsclaim", "bsrecid"}, "bsclaim.dbf", Present("C_REFUPIN"), 41, M::kIfPresent, kNoLocate, C::kReferringFacilityIds),
    Row(116, T::kMultiFolder, {"bslines", "bsrecid"}, "bsclaim.dbf", Present("L_PURSVCID"), 41, M::kNo, kNoLocate, C::kPurchasedServiceIds),
    Row(117, T::kMultiFolder, {"bslinesa", "bsrecid"}, "bsclaim.dbf", Absent("LA_SUPLSZ"), 41, M::kIfPresent, kNoLocate, C::kLineProviderIds),
    Row(119, T::kSingleTable, {"submit"}, kDataDir, Absent("S_270ISA05"), 43, M::kNo, kNoLocate, C::kNone),
    Row(120, T::kMultiFolder, {"bsattach"}, "bsattach.dbf", DecimalsZero("A_HGBRSLT"), 43, M::kIfPresent, kNoLocate, C::kNone),
    Row(121, T::kSingleTableVariant, {"patient"}, kDataDir, Present("PT_MSA"), 44, M::kYes, kNoLocate, C::kPatientCbsa),
    Row(123, T::kMultiFolder, {"bscpymnt"}, "bscpymnt.dbf", WidthBelow("CY_DISUNIT", 9), 45, M::kYes, kNoLocate, C::kNone),
    Row(126, T::kMultiFolder, {"bclines"}, "bclines.dbf", DecimalsBelow("L_NDCCOST", 3), 45, M::kNo, kNoLocate, C::kNone),
    Row(127, T::kSingleTable, {"submit"}, kDataDir, Absent("S_NOLEGBP"), 46, M::kNo, kNoLocate, C::kNone),
    Row(131, T::kMultiFolder, {"bsattchd"}, "bsclaim.dbf", Absent("D_RAL20N02"), 47, M::kIfPresent, kNoLocate, C::kNone),
    Row(132, T::kSingleTable, {"patient"}, kDataDir, WidthBelow("PT_L_NAME", 35), 47, M::kYes, kNoLocate, C::kNone),
    Row(133, T::kSingleTable, {"upin"}, kDataDir, TagAbsent("BYNPI"), 48, M::kNo, kNoLocate, C::kNone),
    Row(134, T::kSingleTable, {"bcelgrq"}, kDataDir, Optional(Absent("E_SVTYPE")), 49, M::kNo, kNoLocate, C::kNone),
    Row(135, T::kSingleTable, {"bselgrq"}, kDataDir, Optional(Absent("E_SVTYPE")), 49, M::kNo, kNoLocate, C::kNone),
    Row(136, T::kMultiFolder, {"bcclaim"}, "bcclaim.dbf", Absent("C_BILLNPI"), 50, M::kIfPresent, kNoLocate, C::kNone),
    Row(137, T::kMultiFolder, {"bccpayer"}, "bcclaim.dbf", Absent("CP_PROVNPI"), 50, M::kIfPresent, kNoLocate, C::kNone),
    Row(138, T::kMultiFolder, {"bsclaim"}, "bsclaim.dbf", Absent("C_BILLNPI"), 50, M::kYes, kNoLocate, C::kNone),
    Row(139, T::kSingleTable, {"bcprov"}, kDataDir, Absent("P_FORCLEG"), 51, M::kYes, kNoLocate, C::kNone),
    Row(140, T::kSingleTable, {"bsprov"}, kDataDir, Absent("P_FORCLEG"), 51, M::kYes, kNoLocate, C::kNone),
    Row(141, T::kSingleTable, {"careason"}, kDataDir, Optional(Absent("CARC_EFFDT")), 52, M::kNo, kNoLocate, C::kNone),
    Row(142, T::kSingleTable, {"respcode"}, kDataDir, Optional(Absent("SRC_EFFDT")), 52, M::kNo, kNoLocate, C::kNone),
    Row(143, T::kSingleTable, {"bcelgrq"}, kDataDir, Optional(Absent("E_FACTYPE")), 53, M::kNo, kNoLocate, C::kNone),
    Row(144, T::kSingleTable, {"bselgrq"}, kDataDir, Optional(Absent("E_FACTYPE")), 53, M::kNo, kNoLocate, C::kNone),
    Row(145, T::kMultiFolder, {"bcclaim"}, "bcclaim.dbf", Absent("C_POATYPE"), 54, M::kIfPresent, kNoLocate, C::kNone),
    Row(146, T::kSingleTable, {"submit"}, kDataDir, Absent("S_ORDPRIM"), 55, M::kNo, kNoLocate, C::kNone),
    Row(147, T::kSingleTableVariant, {"bcprov"}, kDataDir, Absent("P_POAREQD"), 56, M::kYes, kNoLocate, C::kProviderPoaRequired),
    Row(148, T::kMultiFolder, {"bcclaim"}, "bcclaim.dbf", Absent("C_NPIEXPT"), 57, M::kIfPresent, kNoLocate, C::kNone),
    Row(150, T::kSingleTable, {"taxonomy"}, kDataDir, Optional(Absent("TX_EFFDT")), 58, M::kNo, kNoLocate, C::kNone),
    Row(151, T::kSingleTable, {"remitrem"}, kDataDir, Optional(Absent("RARC_EFFDT")), 58, M::kYes, kNoLocate, C::kNone),
    Row(153, T::kMultiFolder, {"bcclaim", "bcccodes"}, "bcclaim.dbf", Absent("C_ODIAG18"), 60, M::kIfPresent, kLocate, C::kClaimDayCounts),
    Row(154, T::kMultiFolder, {"bccpayer"}, "bcclaim.dbf", Present("CP_EADDR"), 60, M::kIfPresent, kLocate, C::kNone),
    Row(155, T::kMultiFolder, {"bclines"}, "bclines.dbf", Absent("L_PROCDSC"), 60, M::kNo, kLocate, C::kNone),
    Row(156, T::kMultiFolder, {"bclinesc"}, "bclinesc.dbf", Absent("LC_PATOWED"), 60, M::kNo, kLocate, C::kNone),
    Row(157, T::kMultiFolder, {"bcrecid"}, "bcrecid.dbf", Optional(Absent("ID_PAYID")), 60, M::kNo, kLocate, C::kNone),
    Row(158, T::kMultiFolder, {"bcrecnm"}, "bcrecnm.dbf", Optional(AtDataDir(WidthBelow("NM_LNAME", 60))), 60, M::kNo, kLocate, C::kNone),
    Row(159, T::kSingleTableVariant, {"bcprov"}, kDataDir, Absent("P_EMAIL"), 60, M::kYes, kLocate, C::kNone),
    Row(160, T::kSingleTableVariant, {"facility"}, kDataDir, WidthBelow("FAC_ID", 50), 60, M::kNo, kLocate, C::kNone),
    Row(161, T::kSingleTableVariant, {"patient"}, kDataDir, WidthBelow("PT_L_NAME", 60), 60, M::kYes, kLocate, C::kNone),
    Row(162, T::kSingleTableVariant, {"payer"}, kDataDir, WidthBelow("PAYFULDESC", 60), 60, M::kNo, kLocate, C::kNone),
    Row(163, T::kSingleTableVariant, {"submit"}, kDataDir, Absent("S_DELREPIT"), 60, M::kNo, kLocate, C::kSubmitterVersions),
    Row(164, T::kSingleTableVariant, {"upin"}, kDataDir, WidthBelow("LASTNAME", 60), 60, M::kNo, kLocate, C::kNone),
    Row(165, T::kMultiFolder, {"bsattach"}, "bsattach.dbf", Absent("A_BEDDUR"), 61, M::kIfPresent, kLocate, C::kAttachNarratives),
    Row(166, T::kMultiFolder, {"bsattchd"}, "bsclaim.dbf", Absent("D_ORDRSX"), 61, M::kIfPresent, kLocate, C::kNone),
    Row(167, T::kMultiFolder, {"bsclaim", "bsrecnm", "bsrecrn", "bsrecid"}, "bsclaim.dbf", Absent("C_HRVSDATE"), 61, M::kIfPresent, kLocate, C::kClaimDetails),
    Row(168, T::kMultiFolder, {"bscpayer", "bsrecid", "bscob"}, "bsclaim.dbf", Absent("CP_ICNTACT"), 61, M::kIfPresent, kLocate, C::kClaimPayers),
    Row(169, T::kMultiFolder, {"bslinesa", "bsrecnm", "bsrecrn", "bsrecid", "bscob"}, "bslinesa.dbf", Absent("LA_SCRPTYP"), 61, M::kIfPresent, kLocate, C::kLineDetails),
    Row(170, T::kMultiFolder, {"bslines"}, "bslines.dbf", Absent("L_PSSLNS"), 61, M::kNo, kLocate, C::kNone),
    Row(171, T::kMultiFolder, {"bslinesc"}, "bslinesc.dbf", Absent("LC_PATOWED"), 61, M::kNo, kLocate, C::kNone),
    Row(172, T::kMultiFolder, {"bsrecid"}, "bsclaim.dbf", Optional(Absent("ID_PAYID")), 61, M::kNo, kLocate, C::kNone),
    Row(173, T::kMultiFolder, {"bsrecnm"}, "bsclaim.dbf", Optional(AtDataDir(WidthBelow("NM_LNAME", 60))), 61, M::kNo, kLocate, C::kNone),
    Row(174, T::kSingleTableVariant, {"bsprov"}, kDataDir, Absent("P_EMAIL"), 61, M::kYes, kLocate, C::kNone),
    Row(175, T::kSingleTableVariant, {"bsroster"}, kDataDir, WidthBelow("R_REFLNAME", 36), 61, M::kNo, kLocate, C::kNone),
    Row(176, T::kSingleTableVariant, {"bsrostln"}, kDataDir, WidthBelow("RL_HIC", 26), 61, M::kNo, kLocate, C::kNone),
    Row(177, T::kMultiFolder, {"bcrspns"}, "bcrspns.dbf", Optional(Absent("CR_TOB")), 62, M::kNo, kLocate, C::kNone),
    Row(178, T::kMultiFolder, {"bsrspns"}, "bsrspns.dbf", Optional(Absent("CR_TOB")), 62, M::kNo, kLocate, C::kNone),
    Row(179, T::kMultiFolder, {"bsattach"}, "bsattach.dbf", Absent("A_AMBDOLOC"), 63, M::kIfPresent, kLocate, C::kNone),
    Row(181, T::kMultiFolder, {"bcclaim"}, "bcclaim.dbf", WidthBelow("C_TOTUNITS", 8), 65, M::kIfPresent, kNoLocate, C::kNone),
    Row(182, T::kMultiFolder, {"bclines"}, "bclines.dbf", WidthBelow("L_UNITS", 8), 65, M::kNo, kNoLocate, C::kNone),
    Row(184, T::kMultiFolder, {"bslines"}, "bslines.dbf", DecimalsBelow("L_UNITS", 2), 65, M::kNo, kNoLocate, C::kNone),
    Row(185, T::kMultiFolder, {"bscpymnt"}, "bscpymnt.dbf", WidthBelow("CY_DISUNIT", 10), 65, M::kYes, kNoLocate, C::kNone),
    Row(187, T::kMultiFolder, {"bslinesa"}, "bslinesa.dbf", Absent("LA_NDCTP"), 66, M::kIfPresent, kNoLocate, C::kNone),
    Row(189, T::kSingleTable, {"bcelgrql"}, kDataDir, Optional(Absent("EL_SPNDTB")), 66, M::kNo, kNoLocate, C::kNone),
    Row(191, T::kSingleTable, {"bselgrql"}, kDataDir, Optional(Absent("EL_SPNDTB")), 66, M::kNo, kNoLocate, C::kNone),
    Row(192, T::kSingleTableVariant, {"submit"}, kDataDir, Absent("S_EMAIL"), 67, M::kNo, kLocate, C::kNone),
    Row(194, T::kMultiFolder, {"bcclaim"}, "bcclaim.dbf", Absent("C_PDIAGVS"), 68, M::kIfPresent, kNoLocate, C::kNone),
    Row(195, T::kSingleTable, {"bcelgrq"}, kDataDir, Optional(Absent("E_SBDIAGVS")), 68, M::kNo, kNoLocate, C::kNone),
    Row(196, T::kMultiFolder, {"bsclaim"}, "bsclaim.dbf", Absent("C_DIAGVS"), 68, M::kYes, kNoLocate, C::kNone),
    Row(197, T::kSingleTable, {"bselgrq"}, kDataDir, Optional(Absent("E_SBDIAGVS")), 68, M::kNo, kNoLocate, C::kNone),
    Row(198, T::kSingleTableVariant, {"bsrostln"}, kDataDir, Absent("RL_DIAGVS"), 68, M::kNo, kLocate, C::kNone),
    Row(199, T::kSingleTableVariant, {"bsroster"}, kDataDir, Absent("R_PROCDSC"), 69, M::kNo, kLocate, C::kNone),
    Row(200, T::kSingleTable, {"upin"}, kDataDir, Absent("TAXONOMY"), 70, M::kNo, kNoLocate, C::kNone),
    Row(201, T::kMultiFolder, {"bsclaim"}, "bsclaim.dbf", Absent("C_ACCDATE"), 71, M::kYes, kNoLocate, C::kNone),
    Row(202, T::kSingleTable, {"isec"}, kDataDir, Absent("SEC_EMAIL"), 72, M::kNo, kNoLocate, C::kNone),
    Row(203, T::kSingleTable, {"bcpoc"}, kDataDir, Absent("T_PDIAGVS"), 73, M::kYes, kNoLocate, C::kNone),
};

}  // namespace

// The span refers to static storage and the names in it to string literals, so rows and copies of
// their views stay valid for the whole run.
std::span<const CatalogueRow> Catalogue() { return kCatalogue; }

}  // namespace tabmend::engine
