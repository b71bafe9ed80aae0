#include "convert/memo_text.h"

#include "xbase/table_calls.h"

namespace tabmend::convert {

bool ReadMemoText(context::Call& call, xbase::Field* field, std::string* text) {
  text->clear();
  if (field == nullptr) return true;
  xbase::Engine* engine = call.state.EngineHandle;
  // A memo read reports its failure only through the engine's error code.
  xbase::code4errorCode(engine, 0);
  *text = xbase::f4memoStr(field);
  return xbase::code4errorCode(engine, 0) == 0;
}

}  // namespace tabmend::convert
