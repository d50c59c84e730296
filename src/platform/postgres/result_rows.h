#pragma once

#include <libpq-fe.h>

#include <vector>

#include "platform/sent_rows.h"

namespace stockbook {

// A large result comes a row at a time, each in a result of its own. The record that the sink is handed, and the
// columns' types, are kept from one to the next, so that no row needs memory of its own beyond what the sink keeps.
struct RowBuffer {
    std::vector<Oid> types;
    Record record;
};

// Hands the sink each row of the result, each cell a value of its column's type.
void deliver_rows(const PGresult* result, const RecordSink& sink, RowBuffer& buffer);

}  // namespace stockbook
