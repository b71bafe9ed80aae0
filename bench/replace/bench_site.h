// The start of a run benchmark: the folder the sample installation goes
// in, with server/, install/ and data/, the schema history it is written
// from, and the first update the release runs.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/release_table.h"
#include "engine/release_text.h"
#include "tools/schema_history.h"

namespace tabmend::bench {

struct BenchSite {
  std::string root;  // without a trailing "/"
  tools::SchemaHistory history;
  engine::FirstUpdate first;

  // `root` is the folder given, or a fresh one in /tmp named after `bench`
  // when empty. False, with the reason on standard error, when a folder
  // cannot be made, the history does not load or the release runs no
  // update.
  bool Prepare(const char* bench, std::string given_root, const std::string& release_text) {
    root = std::move(given_root);
    if (root.empty()) {
      std::string pattern = std::string("/tmp/") + bench + "-XXXXXX";
      if (mkdtemp(pattern.data()) == nullptr) return false;
      root = pattern;
    }
    std::error_code ec;
    for (const char* dir : {"/server", "/install", "/data"}) std::filesystem::create_directories(root + dir, ec);
    std::string error;
    engine::ReleaseNumber release;
    if (!history.Load(TABMEND_SCHEMA_HISTORY, &error) || !engine::ParseReleaseText(release_text, &release)) {
      std::fprintf(stderr, "%s: %s\n", bench, error.empty() ? "bad release" : error.c_str());
      return false;
    }
    first = engine::FirstUpdateFor(release);
    if (first.kind != engine::FirstUpdate::kStart) {
      std::fprintf(stderr, "%s: release %s runs no update\n", bench, release_text.c_str());
      return false;
    }
    return true;
  }
};

}  // namespace tabmend::bench
