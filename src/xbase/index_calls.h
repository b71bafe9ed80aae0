// The engine calls on indexes, under the names the rest of the system uses.
// An Index is one open .mdx file of a table; its tags keep themselves up to
// date as the table writes records. Handles are pointers, null on failure
// (with the engine's error set); every call accepts a null handle.
//
// Closing a table also closes the indexes still open on it; their handles
// are gone afterwards, so close an index before its table.
#pragma once

#include <string>
#include <vector>

#include "xbase/errors.h"
#include "xbase/index/index_tag.h"
#include "xbase/index/mdx_index.h"
#include "xbase/table/table.h"

namespace tabmend::xbase {

class Index;
using Tag = IndexTag;

// A seek that found no key beginning with the text.
inline constexpr int r4after = 2;

// Opens an existing .mdx for `table`. Null, with the engine's error set, when
// the file cannot be opened, is damaged, or holds a key or FOR expression
// that cannot be read against the table's fields (e4expression, with the
// expression and the place of the fault in the text).
Index* i4open(Table* table, const std::string& mdx_path);
// Creates an index with `tags` (replacing any file of that name), built
// from the table's records, and opens it. An empty path means the table's
// production index (its name with ".mdx"): the .dbf then gets its
// production-index flag, and each field with a tag of its own its flag.
Index* i4create(Table* table, const std::string& mdx_path, const std::vector<TagDefinition>& tags);
// For an index file that does not open because it is cut short or its
// trees are damaged: replaces it by a new index with the tags its header
// still defines, built from the table's records, and opens it. Null, with
// the engine's error set (e4index and the reason), when the definitions
// cannot be read; the file is then left as it is.
Index* i4recreate(Table* table, const std::string& mdx_path);
// Writes what is pending and closes; 0 or an error. The handle is gone.
int i4close(Index* index);
// With `follow` 0 the index stops taking in the records the table writes:
// seeks find only what it held, until d4reindex after i4follow(index, 1)
// makes it whole again. For a long run of appends that ends in a reindex
// anyway (each tag still counts its changes, so the rebuilt file is the one
// a followed run leaves). The current record is written first; 0 or an
// error (e4index for an index with a unique tag, which always follows).
int i4follow(Index* index, int follow);
// Follows the table again at once, the trees rebuilt as they would stand
// had the index followed all along (the rebuild itself counts as no
// change); for a run that must seek in a whole index before its end.
int i4catchUp(Index* index);

// The tag of that name (any case), or null (and e4tagName).
Tag* i4tag(Index* index, const std::string& name);
// The same over every index open on the table.
Tag* d4tag(Table* table, const std::string& name);
// Makes `tag` the order of d4top and d4skip; null selects record order.
int d4tagSelectP(Table* table, Tag* tag);

// On the first record, in the selected tag, whose key begins with `key`
// (numeric and date tags: whose key equals the converted text; a text that
// does not convert finds nothing). 0 when found; r4after when no key begins
// with it, and the table is then at end of file; e4order when no tag is
// selected. The current record is written first, so a seek finds the
// records appended before it. Deleted records are found.
int d4seek(Table* table, const std::string& key);
// On the next record in tag order when its key still begins with `key`; 0
// when found, r4after (at end of file) when not.
int d4seekNext(Table* table, const std::string& key);

// Rebuilds every tag of every index open on the table from the records
// alone, without reading the old trees; 0 or an error.
int d4reindex(Table* table);

// The MdxIndex behind an index handle (tests, tools).
MdxIndex* i4file(Index* index);

}  // namespace tabmend::xbase
