#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/sent_rows.h"

// The texts in which statements, and the rows that they are sent, go to the server. Nothing here needs one.

namespace stockbook {

// Many rows travel as an array for each column. A statement that has them is planned anew for each execution, with
// its arrays in view: the planner then knows how many rows they hold, finds a few hundred by their keys, and reads the
// table once for twenty thousand. A plan kept from an earlier execution would treat every array as a few rows.
inline constexpr std::string_view array_argument = "cast(? as text[])";

// A from clause of so many columns, each an array argument unnested, as `Dialect::argument_rows` describes it.
std::string unnested_rows(std::size_t columns);

// The rows as an array argument for each column, in the server's text of arrays: each element quoted, with a
// backslash before each quote and backslash, and NULL bare.
Record column_arrays(const SentRowsRef& rows);

// Appends the rows from `first` on as COPY reads them in its text format: cells apart by tabs, a row to a line, and
// NULL as \N. Stops at the first row that would begin once the text holds `enough` bytes, and returns its place.
std::size_t append_copied_rows(std::string& data, const SentRowsRef& rows, std::size_t first, std::size_t enough);

// A text of PostgreSQL's cannot hold a NUL, and libpq would end a text at one: throws a DatabaseError for it.
void refuse_nul(std::string_view text);

// The statement with its question marks numbered, as $1, $2 and so on, except within a quoted literal.
std::string with_numbered_parameters(std::string_view sql);

}  // namespace stockbook
