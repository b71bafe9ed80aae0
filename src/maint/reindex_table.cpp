#include "maint/reindex_table.h"

#include "xbase/opened_table.h"

namespace tabmend::maint {

bool ReindexTable(context::Call& call, const std::string& folder, const std::string& base,
                  std::string* detail) {
  xbase::Engine* engine = call.state.EngineHandle;
  bool done = false;
  xbase::OpenedTable opened{engine};
  if (!opened.Open(folder + base + ".DBF")) {
    *detail = "Unable to open database file.";
  } else if (!opened.OpenIndex(folder + base + ".MDX")) {
    *detail = "Unable to open index file.";
  } else {
    const int answer = xbase::d4reindex(opened.table());
    if (answer != xbase::r4success) {
      *detail = xbase::error4text(engine, answer);
    } else {
      done = true;
    }
  }
  return done;
}

}  // namespace tabmend::maint
