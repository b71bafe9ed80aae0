// The engine's answer and error codes, and their texts. Answers are zero or
// positive; errors are negative and are also left in Engine::error_code with a
// detail text until code4errorCode(engine, 0) clears them.
#pragma once

#include <string>

namespace tabmend::xbase {

class Engine;

// Positive answers besides r4success and r4eof (engine.h).
inline constexpr int r4bof = 2;      // a backward skip stopped at the first record
inline constexpr int r4locked = 50;  // a lock is held by another opener

// Errors.
inline constexpr int e4create = -20;     // a file could not be created
inline constexpr int e4lock = -50;       // a lock call failed for a reason other than a holder
inline constexpr int e4open = -60;       // a file could not be opened
inline constexpr int e4read = -70;       // reading a file failed
inline constexpr int e4write = -120;     // writing a file failed
inline constexpr int e4data = -200;      // the .dbf is damaged or not a dBASE III/IV table
inline constexpr int e4fieldName = -210; // no field of that name, or a bad name in a definition
inline constexpr int e4fieldType = -220; // a field type or width the engine does not handle
inline constexpr int e4recordLen = -230; // record length out of range
inline constexpr int e4memo = -240;      // the .dbt is missing, damaged or a memo cannot be read
inline constexpr int e4entry = -300;     // no record of that number
inline constexpr int e4index = -310;     // an attached index failed to follow a change
inline constexpr int e4param = -400;     // an argument out of range, or a call on a null handle
inline constexpr int e4order = -420;     // the selected order cannot be walked as asked
inline constexpr int e4memory = -920;    // out of memory

// The text of `code` (empty for 0). When `code` is the engine's current
// error, the detail of that failure follows in parentheses.
std::string error4text(const Engine* engine, int code);

}  // namespace tabmend::xbase
