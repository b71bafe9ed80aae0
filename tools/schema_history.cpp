/*
 * Rebuilds a table's structure by replaying its recorded changes. Load passes a file's text to
 * Parse, which appends one Change per line to the table named last. Before starts from an empty
 * shape and applies those changes in order until one is too late, while Exists looks only at the
 * update that brings the table in. The queries read what Parse stored, so parsing comes first.
 */
#include "tools/schema_history.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace tabmend::tools {

bool TableShape::HasMemo() const {
  for (const xbase::FieldSpec& f : fields) {
    if (f.type == 'M') return true;
  }
  return false;
}

namespace {

// Takes the whole word or fails: "12" passes, while "12a" stops short of the end.
bool Number(const std::string& text, int* out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool SchemaHistory::Parse(std::string_view text, std::string* error) {
  std::istringstream in{std::string(text)};
  std::string line;
  std::string table;
  int update = 0;
  for (int n = 1; std::getline(in, line); ++n) {
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    // Splitting on white space also drops the carriage return that getline leaves on CRLF lines,
    // since Load reads in binary.
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    auto fail = [&](const std::string& why) {
      *error = "line " + std::to_string(n) + ": " + why;
      return false;
    };
    if (w[0] == "table") {
      int since = 0;
      if (w.size() != 2 && (w.size() != 4 || w[2] != "since" || !Number(w[3], &since) || since <= 0)) {
        return fail("table NAME [since NNNN]");
      }
      table = w[1];
      update = since;
      if (tables_.count(table)) return fail("table " + table + " twice");
      tables_[table];
      since_[table] = since;
      order_.push_back(table);
      continue;
    }
    if (table.empty()) return fail("no table yet");
    Change c;
    // Lines directly under a table heading are its first structure and get 0, even with a since.
    // Under "table A since 30" a field gets 0; past "after 40" it gets 40. Numbers must rise, so
    // update never equals since again.
    c.update = update == since_[table] ? 0 : update;
    if (w[0] == "after") {
      int number = 0;
      if (w.size() != 2 || !Number(w[1], &number) || number <= update) {
        return fail("after takes a rising update number");
      }
      update = number;
      continue;
    } else if (w[0] == "field") {
      if (w.size() < 3 || w.size() > 5 || w[2].size() != 1) return fail("field NAME TYPE [W [D]]");
      c.field.name = w[1];
      c.field.type = w[2][0];
      if (w.size() > 3 && !Number(w[3], &c.field.length)) return fail("bad width");
      if (w.size() > 4 && !Number(w[4], &c.field.decimals)) return fail("bad decimals");
    } else if (w[0] == "drop" && w.size() == 2) {
      c.kind = Change::kDrop;
      c.field.name = w[1];
    } else if (w[0] == "tag" && w.size() >= 3) {
      c.kind = Change::kTag;
      c.tag.name = w[1];
      // Rejoins the split words with single blanks, so longer runs of blanks in the expression
      // shrink to one.
      for (std::size_t i = 2; i < w.size(); ++i) c.tag.expression += (i > 2 ? " " : "") + w[i];
    } else if (w[0] == "droptag" && w.size() == 2) {
      c.kind = Change::kDropTag;
      c.tag.name = w[1];
    } else {
      return fail("unknown line");
    }
    tables_[table].push_back(c);
  }
  return true;
}

bool SchemaHistory::Load(const std::string& native_path, std::string* error) {
  std::ifstream in(native_path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + native_path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return Parse(text.str(), error);
}

std::vector<std::string> SchemaHistory::Tables() const { return order_; }

bool SchemaHistory::Exists(const std::string& table, int before) const {
  auto it = since_.find(table);
  return it != since_.end() && (it->second == 0 || it->second < before);
}

TableShape SchemaHistory::Before(const std::string& table, int before) const {
  TableShape shape;
  shape.name = table;
  auto it = tables_.find(table);
  if (it == tables_.end()) return shape;
  for (const Change& c : it->second) {
    // Stopping is enough because Parse accepts only rising numbers. With changes at 0, 40 and 50,
    // before = 50 applies the first two; After(table, 50) passes 51 and gets all three.
    if (c.update != 0 && c.update >= before) break;
    switch (c.kind) {
      case Change::kField: {
        bool replaced = false;
        // A redefined field keeps its position; only a new name goes to the end.
        for (xbase::FieldSpec& f : shape.fields) {
          if (f.name == c.field.name) {
            f = c.field;
            replaced = true;
          }
        }
        if (!replaced) shape.fields.push_back(c.field);
        break;
      }
      case Change::kDrop:
        std::erase_if(shape.fields, [&](const xbase::FieldSpec& f) { return f.name == c.field.name; });
        break;
      case Change::kTag:
        // Unlike a field, a redefined tag moves to the end of the list.
        std::erase_if(shape.tags, [&](const xbase::TagDefinition& t) { return t.name == c.tag.name; });
        shape.tags.push_back(c.tag);
        break;
      case Change::kDropTag:
        std::erase_if(shape.tags, [&](const xbase::TagDefinition& t) { return t.name == c.tag.name; });
        break;
    }
  }
  return shape;
}

}  // namespace tabmend::tools
