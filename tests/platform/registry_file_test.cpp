/*
 * Feeds export files, built as strings, to RegistryFile::Parse and then asks ReadText for single
 * values. Parse has to succeed first; ReadText then tells text, another type and an absent value
 * apart. Lookups name the key without its root, and only the current user's root answers them.
 */
#include "platform/registry_file.h"

#include <gtest/gtest.h>

namespace tabmend::platform {
namespace {

constexpr const char* kKey = "Software\\Tessaro\\Quillon\\General";

// Writes the byte order mark FF FE and then each character as its byte followed by zero, so "A"
// becomes 41 00. This is right for ASCII input only.
std::string Utf16(const std::string& s) {
  std::string out = "\xFF\xFE";
  for (char c : s) {
    out += c;
    out += '\0';
  }
  return out;
}

TEST(RegistryFile, ReadsBothFormatsAndEncodings) {
  // The body starts with a line break because each variant below puts its signature line directly
  // in front of it.
  const std::string body =
      "\r\n[HKEY_CURRENT_USER\\Software\\Tessaro\\Quillon\\General]\r\n"
      "\"DataDirectory\"=\"C:\\\\Q\\\\DATA\"\r\n"
      "\"Quoted\"=\"say \\\"hi\\\"\"\r\n"
      "\"Number\"=dword:00000010\r\n"
      "\"Binary\"=hex:01,02\r\n"
      "\"Multi\"=hex(7):41,00,00,00,00,00\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Tessaro\\Quillon\\General]\r\n"
      "\"ServerDirectory\"=\"not from this root\"\r\n";
  for (const std::string& file : {"REGEDIT4" + body, "Windows Registry Editor Version 5.00" + body,
                                  Utf16("Windows Registry Editor Version 5.00" + body)}) {
    RegistryFile reg;
    std::string error, text;
    ASSERT_TRUE(reg.Parse(file, &error)) << error;
    EXPECT_EQ(reg.ReadText(kKey, "DataDirectory", &text), RegRead::kText);
    // The file holds each backslash doubled, as C:\\Q\\DATA, and the reader undoes that.
    EXPECT_EQ(text, "C:\\Q\\DATA");
    // Names compare without regard to case.
    EXPECT_EQ(reg.ReadText("software\\TESSARO\\quillon\\general", "datadirectory", &text),
              RegRead::kText);
    EXPECT_EQ(reg.ReadText(kKey, "Quoted", &text), RegRead::kText);
    EXPECT_EQ(text, "say \"hi\"");
    // A value that exists but is not text must not pass for a missing one.
    EXPECT_EQ(reg.ReadText(kKey, "Number", &text), RegRead::kOtherType);
    EXPECT_EQ(reg.ReadText(kKey, "Binary", &text), RegRead::kOtherType);
    EXPECT_EQ(reg.ReadText(kKey, "Multi", &text), RegRead::kOtherType);
    // The same key path stands under both roots, so a reader that dropped the root would find this
    // value.
    EXPECT_EQ(reg.ReadText(kKey, "ServerDirectory", &text), RegRead::kAbsent);
    EXPECT_EQ(reg.ReadText("Software\\Other", "DataDirectory", &text), RegRead::kAbsent);
  }
}

TEST(RegistryFile, ExpandableStringsAreTextAsStored) {
  // The signature decides how hex(2) bytes are read. Under version 5.00 they are UTF-16LE, so
  // 25,00,58,00 is "%X"; under REGEDIT4 each byte is one character, so 25,58 is the same text. The
  // closing zero is not part of the result, and %X% is not expanded.
  RegistryFile v5, v4;
  std::string error, text;
  // "%X%\d" in UTF-16LE, continued over two lines as regedit writes long data.
  ASSERT_TRUE(v5.Parse("Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\" +
                           std::string(kKey) + "]\n\"Install\"=hex(2):25,00,58,00,25,00,\\\n"
                           "  5c,00,64,00,00,00\n",
                       &error))
      << error;
  EXPECT_EQ(v5.ReadText(kKey, "Install", &text), RegRead::kText);
  EXPECT_EQ(text, "%X%\\d");
  ASSERT_TRUE(v4.Parse("REGEDIT4\n[HKEY_CURRENT_USER\\" + std::string(kKey) +
                           "]\n\"Install\"=hex(2):25,58,25,5c,64,00\n",
                       &error));
  EXPECT_EQ(v4.ReadText(kKey, "Install", &text), RegRead::kText);
  EXPECT_EQ(text, "%X%\\d");
}

TEST(RegistryFile, ForwardSlashesReadAsBackslashes) {
  RegistryFile reg;
  std::string error, text;
  ASSERT_TRUE(reg.Parse("REGEDIT4\n[HKEY_CURRENT_USER\\" + std::string(kKey) +
                            "]\n\"DataDirectory\"=\"/srv/q/data\"\n",
                        &error));
  ASSERT_EQ(reg.ReadText(kKey, "DataDirectory", &text), RegRead::kText);
  EXPECT_EQ(text, "\\srv\\q\\data");
}

TEST(RegistryFile, RejectsWhatIsNoExportFile) {
  // In order: an empty file, no signature, an unclosed key, a name without quotes, an unclosed
  // string and bytes that are not hex. One bad line fails the whole parse, even after a valid
  // signature.
  for (const std::string& bad : {std::string(""), std::string("hello\n"),
                                std::string("REGEDIT4\n[HKEY_CURRENT_USER\\x\n"),
                                std::string("REGEDIT4\n[HKEY_CURRENT_USER\\x]\nname=\"v\"\n"),
                                std::string("REGEDIT4\n[HKEY_CURRENT_USER\\x]\n\"n\"=\"open\n"),
                                std::string("REGEDIT4\n[HKEY_CURRENT_USER\\x]\n\"n\"=hex(2):zz\n")}) {
    RegistryFile reg;
    std::string error;
    EXPECT_FALSE(reg.Parse(bad, &error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace tabmend::platform
