/*
 * Turns libpq's results, whose cells arrive as text, into records of typed values. The one record
 * in the buffer is refilled for each row, so a sink must take what it wants to keep before it
 * returns.
 */
#include "platform/postgres/result_rows.h"

#include <string_view>

#include "platform/connection.h"

namespace stockbook {
namespace {

// The identifiers of the built-in types are fixed for good.
enum TypeOid : Oid {
    bool_oid = 16,
    int8_oid = 20,
    int2_oid = 21,
    int4_oid = 23,
    float4_oid = 700,
    float8_oid = 701,
    date_oid = 1082,
    timestamp_oid = 1114,
    numeric_oid = 1700,
};

// Types not listed stay text. A boolean becomes an integer, "t" giving 1, so callers compare it
// with 1.
Value value_of(Oid type, std::string_view text) {
    switch (type) {
        case bool_oid: return text == "t" ? 1 : 0;
        case int2_oid:
        case int4_oid:
        case int8_oid: return stored_value(Type::integer, text);
        case float4_oid:
        case float8_oid:
        case numeric_oid: return stored_value(Type::decimal, text);
        case date_oid: return stored_value(Type::date, text);
        case timestamp_oid: return stored_value(Type::datetime, text);
        default: return text;
    }
}

}  // namespace

void deliver_rows(const PGresult* result, const RecordSink& sink, RowBuffer& buffer) {
    const int columns = PQnfields(result);
    std::vector<Oid>& types = buffer.types;
    // Clearing keeps the memory for the next result.
    types.clear();
    for (int column = 0; column < columns; ++column) types.push_back(PQftype(result, column));
    for (int row = 0; row < PQntuples(result); ++row) {
        Record& record = buffer.record;
        record.clear();
        record.reserve(types.size());
        for (int column = 0; column < columns; ++column) {
            // Asked first because libpq gives an empty string for a null, which would otherwise
            // pass for an empty text.
            if (PQgetisnull(result, row, column)) {
                record.emplace_back();
                continue;
            }
            const std::string_view text(PQgetvalue(result, row, column),
                                        static_cast<std::size_t>(PQgetlength(result, row, column)));
            record.push_back(value_of(types[static_cast<std::size_t>(column)], text));
        }
        sink(record);
    }
}

}  // namespace stockbook
