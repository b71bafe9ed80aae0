// The tables whose backup folder has been prepared during one update run,
// so that a later backup of the same table in the same run can tell that
// the first backup is to be kept.
#pragma once

#include <set>
#include <string>

namespace tabmend::replace {

class PreparedTables {
 public:
  // `folder` ends in "\"; the key is the upper-cased folder + base name.
  static std::string Key(const std::string& folder, const std::string& base);

  bool Contains(const std::string& key) const { return keys_.count(key) != 0; }
  void Add(const std::string& key) { keys_.insert(key); }

 private:
  std::set<std::string> keys_;
};

}  // namespace tabmend::replace
