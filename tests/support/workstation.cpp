/*
 * Sets up the application host on a database connection that a test can watch and make fail.
 * Statements, begin and commit pass through `before_statement` on their way to the real
 * connection, so an exception thrown there stops the call before the database sees it. The
 * remaining calls go straight through.
 */
#include "support/workstation.h"

#include "app/database.h"
#include "app/sign_in.h"

namespace stockbook::test {
namespace {

// Its waits are the real connection's, told on to whoever watches this one.
class WatchedConnection final : public Connection, private WaitWatcher {
public:
    WatchedConnection(std::unique_ptr<Connection> real, const std::function<void(std::string_view)>& watcher)
        : real_(std::move(real)), watcher_(watcher) {
        // The real connection is given the address of this object, so the object must stay where
        // it is; hence no copies, and the destructor withdraws the address while `real_` still
        // exists.
        real_->waits.watch(this);
    }
    WatchedConnection(const WatchedConnection&) = delete;
    WatchedConnection& operator=(const WatchedConnection&) = delete;
    ~WatchedConnection() override { real_->waits.watch(nullptr); }

    long run(std::string_view sql, Arguments arguments, const RecordSink& sink) override {
        return watched(sql).run(sql, arguments, sink);
    }
    long run_rows(std::string_view sql, const SentRowsRef& rows, std::size_t first, std::size_t count) override {
        return watched(sql).run_rows(sql, rows, first, count);
    }
    long copy_rows(std::string_view copy, const SentRowsRef& rows) override {
        return watched(copy).copy_rows(copy, rows);
    }
    void begin() override { watched("begin").begin(); }
    void commit() override { watched("commit").commit(); }
    // Not shown to the watcher: this is noexcept, and an exception thrown from here would end the
    // program.
    void rollback() noexcept override { real_->rollback(); }
    bool took_effect(const CommitInDoubt& commit) override { return real_->took_effect(commit); }
    std::optional<ContentMark> content_mark() override { return real_->content_mark(); }
    const Dialect& dialect() const override { return real_->dialect(); }
    std::string description() const override { return real_->description(); }
    std::optional<std::string> login() const override { return real_->login(); }
    bool holds_file(const std::string& path) const override { return real_->holds_file(path); }

private:
    void waiting() noexcept override { waits.tell(); }
    void waited() noexcept override { waits.over(); }

    Connection& watched(std::string_view sql) {
        // Calling an empty std::function throws, and no watcher need be set.
        if (watcher_) watcher_(sql);
        return *real_;
    }

    std::unique_ptr<Connection> real_;
    const std::function<void(std::string_view)>& watcher_;
};

}  // namespace

// The connection refers to `before_statement` and does not copy it, so a test can set it at any
// time. It is declared before `sqlca_`, and so outlives the connection.
Workstation::Workstation(Screen& screen, const std::string& database)
    : sqlca_(std::make_unique<WatchedConnection>(connect(database), before_statement)) {
    prepare_database(sqlca_, "admin");
    // `host_` is optional so that it can be built here, after the database is prepared for the
    // sign-in. The lambda reads `clock` at each call, so changing that member changes the host's
    // time.
    host_.emplace(screen, sqlca_, sign_in(sqlca_, "admin"), [this] { return clock; });
}

std::shared_ptr<Window> Workstation::top() {
    const auto& windows = host().desktop().windows();
    if (windows.empty()) throw std::runtime_error("no window is open");
    return windows.back();
}

std::string row_text(const Record& row) {
    // A null and an empty text stay apart: null, empty and 5 give "NULL||5".
    return joined(row, "|", [](const Value& value) { return value.is_null() ? "NULL" : value.text(); });
}

}  // namespace stockbook::test
