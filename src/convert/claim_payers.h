// Update0168's conversion of the claim payers. The old payer record kept an
// MSP type, up to three prior authorisations with their types and four
// amounts; the new structure keeps the insurance type in the payer record
// (CP_INSTYP), the authorisations as "MSCP" records of the identifier table
// and the amounts as records of the payer amount table.
//
// The old payers are read claim by claim into three slots: the payer with
// sequence "01", the one with "02", and the last other one. MSP types move
// one slot on before they are written: the first payer's becomes the
// second's insurance type, the second's the further payer's, and a further
// payer's own is dropped; a payer receives one only when its line of
// business is "MCB". A claim that already has an "MSCP" identifier gets no
// authorisation records. Amounts of the first two payers become records
// unless the same amount is there already; a further payer's give none.
// Authorisation types left empty are taken from the claim: "9F" with a
// referring provider's last name, "G1" without, empty for a claim the old
// claim table lacks.
//
// Reads bsclaim (tag "C_CLAIM") and bscpayer (tag "CP_CLAIM") of the old
// folder; the claim table is the one an earlier update's backup left there,
// and its absence fails the conversion. Writes bscpayer, bscob and bsrecid
// of the new folder.
#pragma once

#include <string>

#include "context/call.h"

namespace tabmend::convert {

bool ConvertClaimPayers(context::Call& call, const std::string& old_folder,
                        const std::string& new_folder);

}  // namespace tabmend::convert
