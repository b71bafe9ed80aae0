// The file version of a Windows executable, read from the fixed file
// information of its version resource without the help of Windows. The file
// is outside input: every offset and size in it is checked against the file
// and against the structure that holds it, and at most 64 KiB is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/os.h"

namespace tabmend::platform {

// Reads exactly `n` bytes at `offset` of the file; false when they are not
// all there or cannot be read.
using ReadExact = std::function<bool(std::uint64_t offset, void* buffer, std::size_t n)>;

// Finds the version resource (type 16, name 1, the first language) of a PE
// file (32 or 64 bit) and gives the file version (not the product version)
// of its fixed file information, as Windows' version functions would. False
// when the file is no PE file, has no such resource, or any part of the way
// there is truncated or inconsistent.
bool ReadPeFileVersion(const ReadExact& read, platform::FileVersion* out);

// The same over bytes in memory.
bool ReadPeFileVersion(std::string_view bytes, platform::FileVersion* out);

}  // namespace tabmend::platform
