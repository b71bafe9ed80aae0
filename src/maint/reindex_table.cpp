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
    // A file cut short or with damaged trees is made anew from the tag
    // definitions it still holds; the records alone give the keys. The text
    // stays the one the installer knows; it now means that not even the
    // definitions could be read.
    xbase::code4errorCode(engine, 0);
    if (opened.RecreateIndex(folder + base + ".MDX")) {
      done = true;
    } else {
      *detail = "Unable to open index file.";
    }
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
