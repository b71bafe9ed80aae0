/*
 * Writes a variable into the caller's fixed-size name and value slots, replacing an existing one
 * or appending it.
 */
#include <algorithm>
#include <cstring>

#include "host/host_params.h"

namespace tabmend::host {

namespace {

void CopyIntoSlot(char* slot, std::int32_t slot_size, const std::string& text) {
  // The caller has checked that slot_size is at least 1, so the subtraction can't wrap; a slot of
  // 1 byte holds just the terminator.
  std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(slot_size) - 1);
  std::memcpy(slot, text.data(), n);
  slot[n] = '\0';
}

}  // namespace

void SetHostVariable(HostParams* params, const std::string& name, const std::string& value) {
  if (params == nullptr || params->VariableCount < 0 || params->NameSize < 1 ||
      params->ValueSize < 1 || params->VariableNames == nullptr ||
      params->VariableValues == nullptr) {
    return;
  }
  const auto name_size = static_cast<std::size_t>(params->NameSize);
  // Compared in the form it is stored in, so a cut name still finds itself.
  std::string key = "%" + name + "%";
  // With NameSize 8, "%LONGNAME%" becomes "%LONGNA", 7 bytes plus the terminator.
  if (key.size() > name_size - 1) key.resize(name_size - 1);
  const auto value_size = static_cast<std::size_t>(params->ValueSize);
  for (std::int32_t i = 0; i < params->VariableCount; ++i) {
    const char* slot = params->VariableNames + static_cast<std::size_t>(i) * name_size;
    // Comparing the terminator too stops a key from matching a longer name that begins with it.
    // The length is at most NameSize, so the comparison stays inside the slot.
    if (std::memcmp(slot, key.c_str(), key.size() + 1) == 0) {
      CopyIntoSlot(params->VariableValues + static_cast<std::size_t>(i) * value_size,
                   params->ValueSize, value);
      return;
    }
  }
  const auto at = static_cast<std::size_t>(params->VariableCount);
  CopyIntoSlot(params->VariableNames + at * name_size, params->NameSize, key);
  CopyIntoSlot(params->VariableValues + at * value_size, params->ValueSize, value);
  // Counted only after both slots are filled.
  params->VariableCount += 1;
}

}  // namespace tabmend::host
