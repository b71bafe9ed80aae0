/*
 * Implements ChargeTable by passing its calls on to the xbase engine for one table and its index.
 * Open must succeed before the other calls, and FindFields before a charge or code is read or set.
 * Changes to a record are made between LockCurrent and Unlock.
 */
#include "maint/engine_charge_table.h"

#include "xbase/opened_table.h"

namespace tabmend::maint {

namespace {

// Borrows the engine and never closes it; the engine must outlive this object, because the
// destructor's Close still uses it.
class EngineTable final : public ChargeTable {
 public:
  explicit EngineTable(xbase::Engine* engine) : engine_(engine), opened_(engine) {}
  ~EngineTable() override { Close(); }

  bool Open(const std::string& dbf, const std::string& mdx) override {
    const bool opened = opened_.Open(dbf, mdx);
    table_ = opened_.table();
    return opened;
  }
  int Top() override {
    // The tag is selected first so that top and the skips after it follow the code order.
    xbase::d4tagSelectP(table_, xbase::d4tag(table_, kRevenueCodeTag));
    return xbase::d4top(table_);
  }
  bool FindFields() override {
    code_ = xbase::d4field(table_, kCodeField);
    charge_ = xbase::d4field(table_, kChargeField);
    return code_ != nullptr && charge_ != nullptr;
  }
  int Skip() override { return xbase::d4skip(table_, 1); }
  bool Deleted() override { return xbase::d4deleted(table_) != 0; }
  std::string Code() override { return xbase::f4str(code_); }
  double Charge() override { return xbase::f4double2(charge_); }
  int Seek(const std::string& code) override { return xbase::d4seek(table_, code); }
  int LockCurrent() override {
    // Locks the record that is current at this moment, so Seek or Skip has to come before it.
    return xbase::d4lockInternal(table_, xbase::d4recNoLow(table_), 1, 1);
  }
  void SetCharge(double amount) override { xbase::f4assignDouble(charge_, amount); }
  int Unlock() override { return xbase::d4unlock(table_); }
  void Close() override {
    opened_.Close();
    table_ = nullptr;
    // The field pointers belong to the table just closed and must not be used again before a new
    // FindFields.
    code_ = charge_ = nullptr;
    xbase::code4errorCode(engine_, 0);
  }

 private:
  xbase::Engine* engine_;
  xbase::OpenedTable opened_;
  xbase::Table* table_ = nullptr;  // opened_.table() while open
  xbase::Field* code_ = nullptr;
  xbase::Field* charge_ = nullptr;
};

}  // namespace

std::unique_ptr<ChargeTable> EngineChargeTable(context::Call& call) {
  // Reads the handle at the time of the call, so the engine has to be open already.
  return std::make_unique<EngineTable>(call.state.EngineHandle);
}

}  // namespace tabmend::maint
