// What every index benchmark starts from: a clock, a scratch folder that
// goes when the run ends, and an engine instance set up as the conversions
// use it (this instance alone writes, and may buffer).
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/os.h"
#include "xbase/table_calls.h"

namespace tabmend::bench {

inline double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name)
      : dir_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(dir_);
  }
  ~ScratchFolder() { std::filesystem::remove_all(dir_); }
  // With a trailing separator, for appending file names.
  std::string path() const { return dir_.string() + "/"; }

 private:
  std::filesystem::path dir_;
};

inline xbase::Engine* SoleWriterEngine() {
  xbase::Engine* engine = xbase::code4initP(platform::SystemOs());
  xbase::code4autoOpen(engine, 0);
  xbase::code4accessMode(engine, 1);
  xbase::code4optimizeWrite(engine, -1);
  return engine;
}

}  // namespace tabmend::bench
