#pragma once

#include "sfv/resultexport.h"

#include <string>

class TSFVList;

// The export of the manager's list: one SFV record per row in list order, its
// status as the result, after a file record per file its fileDetails text lists.
// A file's status is known when its set verified good ("OK", or "Ignored" for a
// file an extension rule leaves alone); after any other result it is left empty,
// as the list keeps no result per file. Sizes are known after a complete check.
std::string ListExportText(const TSFVList& list, TExportFormat format);
