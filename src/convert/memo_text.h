// Reading a memo field so that a memo that cannot be read is a failure, not
// an empty text: the engine answers "" for a damaged memo block or a failed
// read of the memo file, and a conversion that took that for "no text"
// would drop the text and still succeed.
#pragma once

#include <string>

#include "context/call.h"
#include "xbase/table/table.h"

namespace tabmend::convert {

// The memo text of the current record; a null field (a table without it)
// reads as "". False when the engine failed to read it.
bool ReadMemoText(context::Call& call, xbase::Field* field, std::string* text);

}  // namespace tabmend::convert
