#include "maint/reindex_table.h"

#include "xbase/index_calls.h"
#include "xbase/table_calls.h"

namespace tabmend::maint {

bool ReindexTable(context::Call& call, const std::string& folder, const std::string& base,
                  std::string* detail) {
  xbase::Engine* engine = call.state.EngineHandle;
  bool done = false;
  xbase::Index* index = nullptr;
  xbase::Table* table = xbase::d4open(engine, folder + base + ".DBF");
  if (table == nullptr) {
    *detail = "Unable to open database file.";
  } else if ((index = xbase::i4open(table, folder + base + ".MDX")) == nullptr) {
    // A file cut short or with damaged trees is rebuilt from the tag
    // definitions it still holds; the records alone give the keys.
    xbase::code4errorCode(engine, 0);
    index = xbase::i4recreate(table, folder + base + ".MDX");
    // The text stays the one the installer knows; it now means that not
    // even the tag definitions could be read.
    if (index == nullptr) {
      *detail = "Unable to open index file.";
    } else {
      done = true;
    }
  } else {
    const int answer = xbase::d4reindex(table);
    if (answer != xbase::r4success) {
      *detail = xbase::error4text(engine, answer);
    } else {
      done = true;
    }
  }
  if (index != nullptr) xbase::i4close(index);
  if (table != nullptr) xbase::d4close(table);
  xbase::code4errorCode(engine, 0);
  return done;
}

}  // namespace tabmend::maint
