// What the revenue code entries need of the revenue code table, one member
// per engine call they make. The engine's own implementation is
// EngineChargeTable (engine_charge_table.h); tests may stand in another.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "context/call.h"

namespace tabmend::maint {

inline constexpr const char* kRevenueCodeTable = "revcode.dbf";
inline constexpr const char* kRevenueCodeIndex = "revcode.mdx";
inline constexpr const char* kRevenueCodeTag = "BY_CODE";
inline constexpr const char* kCodeField = "REV_CODE";
inline constexpr const char* kChargeField = "REV_CHGS";

class ChargeTable {
 public:
  virtual ~ChargeTable() = default;

  // d4open of `dbf`, then i4open of `mdx`; false when either failed.
  virtual bool Open(const std::string& dbf, const std::string& mdx) = 0;
  // Selects the tag BY_CODE and goes to the top: the d4top answer (0 on a
  // record, 3 for an empty table).
  virtual int Top() = 0;
  // Looks up REV_CODE and REV_CHGS; false when the table lacks one.
  virtual bool FindFields() = 0;
  // d4skip by 1: 0 on a record, 3 past the last.
  virtual int Skip() = 0;
  virtual bool Deleted() = 0;
  // REV_CODE of the current record as stored (blank-padded).
  virtual std::string Code() = 0;
  // REV_CHGS of the current record (f4double2).
  virtual double Charge() = 0;
  // d4seek: 0 when a record whose key begins with `code` is current.
  virtual int Seek(const std::string& code) = 0;
  // d4lockInternal of the current record: 0 when locked.
  virtual int LockCurrent() = 0;
  // f4assignDouble on REV_CHGS of the current record.
  virtual void SetCharge(double amount) = 0;
  // d4unlock, which writes a changed record: 0 on success.
  virtual int Unlock() = 0;
  // i4close, d4unlock and d4close of what was opened, then clears the
  // engine's error code. Safe to call when nothing is open.
  virtual void Close() = 0;
};

// Makes the table object for one entry call, once its engine is open.
using ChargeTableFactory = std::function<std::unique_ptr<ChargeTable>(context::Call& call)>;

}  // namespace tabmend::maint
