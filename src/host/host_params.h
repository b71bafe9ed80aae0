// The caller's parameter block and its table of variables. The layout is the
// installer's; this module reads and writes only the named fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tabmend::host {

struct HostParams {
  std::uint8_t reserved0[12];   // left as the host filled it
  std::int32_t NameSize;        // bytes per name slot
  std::int32_t ValueSize;       // bytes per value slot
  std::int32_t VariableCount;   // grows by one when a variable is appended
  char* VariableNames;          // name slot i at VariableNames + i * NameSize
  char* VariableValues;         // value slot i at VariableValues + i * ValueSize
  std::uint8_t reserved1[8];
  const char* VersionText;      // optional release text, or null
};

#if defined(_WIN32) && !defined(_WIN64)
static_assert(offsetof(HostParams, NameSize) == 12);
static_assert(offsetof(HostParams, ValueSize) == 16);
static_assert(offsetof(HostParams, VariableCount) == 20);
static_assert(offsetof(HostParams, VariableNames) == 24);
static_assert(offsetof(HostParams, VariableValues) == 28);
static_assert(offsetof(HostParams, VersionText) == 40);
#endif

// Stores `value` as the variable "%name%": overwrites the value slot of the
// first slot whose name is exactly equal, else appends the variable at index
// VariableCount and counts it. Texts longer than a slot are cut to the slot
// size minus one byte and terminated. Writes nothing when the block is
// unusable (null, negative count, a slot size below 1, null slot arrays).
void SetHostVariable(HostParams* params, const std::string& name, const std::string& value);

}  // namespace tabmend::host
