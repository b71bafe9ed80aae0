#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/test_os.h"

namespace tabmend::platform {
namespace {

using namespace std::string_literals;

const char* const kSection = "Database Tables";

std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Each NAME.ini comes with NAME.keys: what GetPrivateProfileString answered
// for it under Wine. The Windows build checks the same files against Wine.
TEST(IniSectionKeyNames, AnswersAsWindowsDoes) {
  const std::filesystem::path dir = std::filesystem::path(TABMEND_SOURCE_DIR) / "tests/maint/ini";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".ini") continue;
    ++files;
    std::filesystem::path keys = entry.path();
    keys.replace_extension(".keys");
    EXPECT_EQ(IniSectionKeyNames(Slurp(entry.path()), kSection), Lines(Slurp(keys)))
        << entry.path().filename();
  }
  EXPECT_GT(files, 0) << "no fixtures in " << dir;
}

// Where this reader knowingly answers otherwise than Wine.
TEST(IniSectionKeyNames, DeliberateDifferences) {
  // Wine: no keys at all, because the first name is empty.
  EXPECT_EQ(IniSectionKeyNames("[Database Tables]\r\n=x\r\na.dbf=1\r\n", kSection),
            std::vector<std::string>{"a.dbf"});
  // Wine: no keys for a file holding a zero byte.
  EXPECT_EQ(IniSectionKeyNames("[Database Tables]\r\na=1\r\nb\0c=2\r\n"s, kSection),
            (std::vector<std::string>{"a", std::string("b\0c", 3)}));
}

TEST(IniSectionKeyNames, WantedNameIsTrimmedAndCaseFree) {
  const std::string text = "[Database Tables]\r\na=1\r\n";
  EXPECT_EQ(IniSectionKeyNames(text, "  DATABASE tables "), std::vector<std::string>{"a"});
  EXPECT_TRUE(IniSectionKeyNames(text, "Database").empty());
  EXPECT_TRUE(IniSectionKeyNames("", kSection).empty());
}

TEST(ReadIniSectionKeys, ThroughTheSeam) {
  testing::TempDir dir;
  testing::TestOs os;
  dir.WriteFile("quillon.ini", "[Database Tables]\r\nbcclaim.dbf=1\r\n");
  std::vector<std::string> keys{"stale"};
  // The name is looked up without regard to case, as on Windows.
  ASSERT_TRUE(os.IniSectionKeys(dir.win() + "QUILLON.INI", kSection, &keys));
  EXPECT_EQ(keys, std::vector<std::string>{"bcclaim.dbf"});

  keys = {"stale"};
  EXPECT_TRUE(os.IniSectionKeys(dir.win() + "missing.ini", kSection, &keys));
  EXPECT_TRUE(keys.empty());

  dir.WriteFile("huge.ini", std::string(kIniFileLimit + 1, ' '));
  EXPECT_FALSE(os.IniSectionKeys(dir.win() + "huge.ini", kSection, &keys));

  os.FailNth(testing::Op::kRead, 1);
  EXPECT_FALSE(ReadIniSectionKeys(os, dir.win() + "quillon.ini", kSection, &keys));
}

}  // namespace
}  // namespace tabmend::platform
