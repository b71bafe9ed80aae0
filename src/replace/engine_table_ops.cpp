#include "replace/engine_table_ops.h"

#include "replace/common_field_copy.h"
#include "replace/update_needed.h"

namespace tabmend::replace {

TableOps EngineTableOps(context::Call& call) {
  TableOps ops;
  ops.needed = [&call](const NeedTest& test, const std::string& folder) {
    return UpdateNeeded(call, test, folder);
  };
  ops.copy_fields = [&call](const std::string& from, const std::string& to,
                            const std::string& base) {
    return CopyCommonFields(call.state.EngineHandle, from, to, base);
  };
  return ops;
}

}  // namespace tabmend::replace
