// What a table tells the indexes attached to it. The table calls these as it
// writes records, so that every tag stays in step with the data.
#pragma once

#include <cstdint>
#include <string_view>

namespace tabmend::xbase {

class RecordHook {
 public:
  virtual ~RecordHook() = default;
  // Record `recno` (from 1) was appended with these bytes (deletion flag first).
  virtual bool Appended(std::uint32_t recno, std::string_view record) = 0;
  // Record `recno` is being rewritten from `before` to `after`.
  virtual bool Changed(std::uint32_t recno, std::string_view before, std::string_view after) = 0;
  // The table's records were renumbered or may disagree with the index (after
  // a pack, or on request): rebuild everything from the data alone.
  virtual bool Rebuild() = 0;
  // The table is closing; the hook is detached after this call.
  virtual void TableClosing() = 0;
};

}  // namespace tabmend::xbase
