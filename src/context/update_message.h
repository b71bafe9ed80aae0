// The messages of the numbered updates: "Update", the number in four digits,
// "- " and one of the fixed texts below.
#pragma once

#include <string>
#include <string_view>

namespace tabmend::context {

inline constexpr std::string_view kCannotLocate = "Unable to locate table files in data directory.";
inline constexpr std::string_view kCannotClearWork = "Unable to delete files from previous update.";
inline constexpr std::string_view kCannotCopyClone = "Unable to copy clone table files.";
inline constexpr std::string_view kCannotClearBackup =
    "Unable to delete previous table backup files.";
inline constexpr std::string_view kCannotBackUp = "Unable to backup table files prior to update.";
inline constexpr std::string_view kCannotCopyFields = "Unable to perform common field copy.";
inline constexpr std::string_view kCannotConvert = "Unable to translate special field values.";
inline constexpr std::string_view kCannotRemoveLive = "Unable to delete original table files.";
inline constexpr std::string_view kCannotInstall =
    "Unable to copy updated files to data directory.";
inline constexpr std::string_view kUnexpected = "Unexpected exception.";

// "Update0092- Unexpected exception." for number 92 and kUnexpected.
std::string UpdateMessage(int number, std::string_view text);

}  // namespace tabmend::context
