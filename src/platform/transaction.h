#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/connection.h"

namespace stockbook {

// The workstation's one way to its database. Outside a UnitOfWork each statement stands alone and holds nothing.
class Transaction {
public:
    explicit Transaction(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}

    // Returns the number of rows written.
    long execute(std::string_view sql, Arguments arguments = {}) { return connection_->run(sql, arguments, {}); }
    void select(std::string_view sql, Arguments arguments, const RecordSink& sink) {
        connection_->run(sql, arguments, sink);
    }
    std::optional<Record> select_row(std::string_view sql, Arguments arguments = {});
    // The first column of that row; NULL when there is none.
    Value select_value(std::string_view sql, Arguments arguments = {});
    // As select_row, and the row stays locked until the unit of work ends.
    std::optional<Record> lock_row(std::string_view sql, Arguments arguments);
    // Queues behind every other unit of work that has called this, for work that cannot lock its rows in key order.
    void take_turn();

    Connection& connection() { return *connection_; }
    bool in_unit_of_work() const { return in_unit_of_work_; }

private:
    friend class UnitOfWork;

    std::unique_ptr<Connection> connection_;
    bool in_unit_of_work_ = false;
    bool has_turn_ = false;
};

// All that is written while it lives is rolled back, unless it is committed.
class UnitOfWork {
public:
    explicit UnitOfWork(Transaction& transaction);
    UnitOfWork(const UnitOfWork&) = delete;
    UnitOfWork& operator=(const UnitOfWork&) = delete;
    ~UnitOfWork();

    // For what may only count as true once the COMMIT has succeeded.
    void on_commit(std::function<void()> action) { on_commit_.push_back(std::move(action)); }
    void commit();

private:
    Transaction& transaction_;
    std::vector<std::function<void()>> on_commit_;
};

// A text as an SQL string literal, for the where text of a query; everywhere else values are bound.
std::string sql_literal(std::string_view text);
// "?, ?, ?"
std::string sql_placeholders(std::size_t count);

}  // namespace stockbook
