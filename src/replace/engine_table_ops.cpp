/*
 * Builds the callbacks through which the replacement procedure tests, copies and opens tables on
 * the call's engine. They hold `call` by reference, so the returned operations must not outlive
 * it.
 */
#include "replace/engine_table_ops.h"

#include "replace/common_field_copy.h"
#include "replace/update_needed.h"
#include "xbase/opened_table.h"

namespace tabmend::replace {

TableOps EngineTableOps(context::Call& call) {
  TableOps ops;
  ops.needed = [&call](const NeedTest& test, const std::string& folder) {
    return UpdateNeeded(call, test, folder);
  };
  ops.copy_fields = [&call](const std::string& from, const std::string& to,
                            const std::string& base) {
    context::RunObserver* observer = call.observer;
    if (observer == nullptr) return CopyCommonFields(call.state.EngineHandle, from, to, base);
    CopyWatch watch;
    // The callback may hold `base` by reference because `watch` ends with this call.
    watch.progress = [observer, &base](long done, long total) {
      observer->CopyProgress(base, done, total);
    };
    const CopyAnswer answer =
        CopyCommonFields(call.state.EngineHandle, from, to, base, kFieldMapSize, &watch);
    // `carried` is set before the copy's last step, the close, which can still fail; so the answer
    // decides whether the count is reported.
    if (answer == CopyAnswer::kCopied) observer->TableCopied(to, base, watch.carried);
    return answer;
  };
  ops.opens = [&call](const std::string& folder, const std::string& base) {
    xbase::OpenedTable table{call.state.EngineHandle};
    return table.Open(folder + base + ".dbf", folder + base + ".mdx");
  };
  return ops;
}

}  // namespace tabmend::replace
