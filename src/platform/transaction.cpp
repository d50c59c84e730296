/*
 * Runs statements over one connection and brackets them in units of work. UnitOfWork begins on
 * construction, commit() ends it, and the destructor rolls back what is still open, going by the
 * flag that both classes share in Transaction. Locks and turns are taken in between.
 */
#include "platform/transaction.h"

#include <cassert>

#include "platform/text.h"

namespace stockbook {

std::optional<Record> Transaction::select_row(std::string_view sql, Arguments arguments) {
    std::optional<Record> first;
    // The sink sees each row of the result but keeps just the first, so a query that may match
    // many does better with a limit of its own.
    select(sql, arguments, [&first](Record& record) {
        if (!first) first = std::move(record);
    });
    return first;
}

Value Transaction::select_value(std::string_view sql, Arguments arguments) {
    auto row = select_row(sql, arguments);
    return row ? std::move(row->front()) : Value();
}

std::optional<Record> Transaction::lock_row(std::string_view sql, Arguments arguments) {
    assert(in_unit_of_work_ && "a lock is taken inside a unit of work, whose end releases it");
    return select_row(std::string(sql).append(connection_->dialect().for_update), arguments);
}

void Transaction::take_turn() {
    assert(in_unit_of_work_ && "a turn is taken inside a unit of work, whose end gives it up");
    const std::string_view statement = connection_->dialect().take_turn;
    // The turn is marked as held after the statement has succeeded, and a second call in the same
    // unit of work sends nothing.
    if (!has_turn_ && !statement.empty()) execute(statement);
    has_turn_ = true;
}

UnitOfWork::UnitOfWork(Transaction& transaction) : transaction_(transaction) {
    assert(!transaction_.in_unit_of_work_ && "units of work do not nest");
    transaction_.connection_->begin();
    transaction_.in_unit_of_work_ = true;
    transaction_.has_turn_ = false;
}

UnitOfWork::~UnitOfWork() {
    if (transaction_.in_unit_of_work_) transaction_.connection_->rollback();
    transaction_.in_unit_of_work_ = false;
}

void UnitOfWork::commit() {
    // If this throws, the flag stays set and the destructor rolls back. It is cleared before the
    // actions run, so one that throws cannot cause a rollback of committed work.
    transaction_.connection_->commit();
    transaction_.in_unit_of_work_ = false;
    for (const auto& action : on_commit_) action();
}

std::string sql_literal(std::string_view text) {
    std::string literal = "'";
    // A quote is doubled: O'Brien becomes 'O''Brien'.
    for (const char c : text) literal.append(c == '\'' ? 2 : 1, c);
    return literal + "'";
}

std::string sql_placeholders(std::size_t count) {
    return joined(std::vector<std::string_view>(count, "?"), ", ");
}

}  // namespace stockbook
