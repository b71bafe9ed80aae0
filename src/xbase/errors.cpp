/*
 * Turns an answer or error code into readable text from a fixed table, and adds the engine's
 * detail when it belongs to that same code.
 */
#include "xbase/errors.h"

#include <array>
#include <string_view>

#include "xbase/engine.h"
#include "xbase/values/number_text.h"

namespace tabmend::xbase {

namespace {

struct CodeText {
  int code;
  std::string_view text;
};

// Looked up by code, so the order of entries is free. Zero needs no entry because error4text
// answers it before the search.
constexpr std::array kTexts{
    CodeText{r4bof, "Beginning of file"},
    CodeText{r4eof, "End of file"},
    CodeText{r4locked, "Locked by another user"},
    CodeText{e4create, "Creating a file"},
    CodeText{e4lock, "Locking"},
    CodeText{e4open, "Opening a file"},
    CodeText{e4read, "Reading a file"},
    CodeText{e4write, "Writing to a file"},
    CodeText{e4data, "File is not a valid dBASE table"},
    CodeText{e4fieldName, "Unrecognized field name"},
    CodeText{e4fieldType, "Unsupported field type or width"},
    CodeText{e4recordLen, "Record length is out of range"},
    CodeText{e4memo, "Memo file"},
    CodeText{e4entry, "Record number is out of range"},
    CodeText{e4index, "Index update failed"},
    CodeText{e4tagName, "Unrecognized tag name"},
    CodeText{e4expression, "Expression cannot be evaluated"},
    CodeText{e4param, "Invalid parameter"},
    CodeText{e4order, "Order cannot be walked"},
    CodeText{e4memory, "Out of memory"},
};

}  // namespace

std::string error4text(const Engine* engine, int code) {
  if (code == 0) return {};
  std::string text;
  for (const CodeText& t : kTexts) {
    if (t.code == code) text = t.text;
  }
  // A code without an entry still gets a text: -999 gives "Error -999".
  if (text.empty()) text = "Error " + IntegerText(code);
  // The detail describes only the error the engine holds now, so another code, or a null engine,
  // gets the bare text. An e4open with detail "a.dbf" reads "Opening a file (a.dbf)".
  if (engine != nullptr && engine->error_code == code && !engine->error_detail.empty()) {
    text += " (" + engine->error_detail + ")";
  }
  return text;
}

}  // namespace tabmend::xbase
