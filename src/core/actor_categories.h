#pragma once
// What the import browser needs to list the categories of actor_cache.bin and to label its tiles,
// free of GUI and GL so that the ordering and the texts are tested on their own.
//
// Category names are sorted in natural order with letter case folded: digit runs compare as numbers
// ("Actor [page: 9]" before "Actor [page: 10]"), white space is ignored wherever it stands, and a
// run with a leading zero compares as a decimal fraction ("x05" before "x1").
#include <cstddef>
#include <string>
#include <vector>

// The natural-order comparison of two NUL-terminated byte strings (strnatcmp; strnatcasecmp with
// `fold_case`): -1, 0 or 1. Bytes outside digit runs compare as signed 8-bit values, so bytes 0x80
// and above come before every ASCII character; folding changes only a to z.
int natural_compare(const char* a, const char* b, bool fold_case);

// The comes-before test for category names: natural order, case folded.
bool compare_category_names(const std::string& a, const std::string& b);

// Sorts with compare_category_names. Names that compare equal keep no promised order (callers must
// not rely on the file order surviving).
void sort_category_names(std::vector<std::string>& names);

// The category list's entry: the name ("[no name]" for the empty one), then the item count,
// e.g. "Doors (3)".
std::string category_label(const std::string& name, std::size_t item_count);

// A tile's caption: the actor path from its last "/" on, the slash included ("data/actors/a/b.atr"
// reads "/b.atr"); a path without "/" is shown whole.
std::string actor_tile_label(const std::string& path);
