// The header of a document, its validation, its number and its depots.

#include "module/document/document.h"

#include <algorithm>
#include <cassert>
#include <set>
#include <vector>

#include "platform/repeats.h"
#include "platform/text.h"

namespace stockbook {

// Keeps the column's number and a view of its name, so the text behind `name` must outlive this
// object. The names used here are literals and the kind's key.
LineColumn::LineColumn(DataStore& lines, std::string_view name)
    : lines_(&lines), number_(lines.column_number(name)), name_(name) {
    [[maybe_unused]] const Column& column = lines.definition().columns[number_];
    assert(!column.computed && column.sum_of.empty() && "a line column has a cell of its own to read and write");
}

// The handlers hold `this`, so the document has to stay in place for as long as the data windows
// can raise events.
Document::Document(const DocumentParts& parts) : DocumentParts(parts), stock(host) {
    dw_master.itemchanged = [this](const RowRef& /*header*/, std::string_view column, const Value& data) {
        return header_changed(column, data);
    };
    dw_master.ue_todetail = [this] { dw_product.setfocus(); };
    bind_line_events();
}

void Document::new_header() {
    const RowRef fresh = dw_master.insertrow();
    // A clerk can work without a number; of_get_tableid draws it then.
    host.desktop().guarded([&] { fresh.set(kind.key, host.get_table_id(kind.prefix)); });
    fresh.set("stat_flag", "0");
    fresh.set(kind.depot_columns.front(), default_depot(host));
    fresh.set("duty_person", host.globals().gs_username);
    fresh.set("oper_person", host.globals().gs_username);
    fresh.set("createdate", host.gd_get_today());
    // Runs last, so that a kind can replace the common values set above.
    fill_new_header(fresh);
}

Verdict Document::header_changed(std::string_view column, const Value& data) {
    if (std::ranges::count(kind.depot_columns, column) == 0) return Verdict::accept;
    return depot_typed(trimmed(data.text()));
}

Verdict Document::depot_typed(const std::string& code) {
    // gf_check_depot answers true for a depot that may not be used, hence the reject.
    return host.gf_check_depot(code) ? Verdict::reject : Verdict::accept;
}

void Document::checkmaster() {
    require_in_header("depot_id", "仓库不能为空!");
    require_usable_depots();
    require_in_header("duty_person", "业务员不能为空!");
}

// Goes through the lines in order and throws at the first one that breaks a rule. The product is
// tested before the line's own figures, and repetition comes last.
void Document::checkdetail() {
    if (dw_product.rowcount() < 1) throw Refusal("产品明细不能为空!");

    UseFlags use_flags(host.sqlca(), dw_product);
    // Must come before the loop: one query can answer for the products of all stored lines, and
    // the loop then asks use_flags line by line.
    vouch_for_stored_products(use_flags);
    PlaceTable identities;
    identities.reserve(static_cast<std::size_t>(dw_product.rowcount()));
    for (const RowRef& line : dw_product.rows()) {
        const Cursor product = in_line(line, product_id);
        if (product_id(line).empty()) throw Refusal("产品代码不能为空!", product);
        const UseFlags::Use use = use_flags.of(line);
        if (use == UseFlags::Use::missing) throw Refusal("产品不存在!", product);
        if (use == UseFlags::Use::suspended) throw Refusal("产品已暂停使用！", product);
        if (!unfilled(line).is_null()) throw Refusal("请重新输入产品代码!", product);
        check_line(line);
        // Numbers the lines as they stand on screen. Lines that already have the right number are
        // left alone, so they need no writing.
        serial_no.set_if_different(line, line.number());

        const int first = first_line_with_identity(line, identities);
        if (first == line.number() || may_repeat(line)) continue;
        throw Refusal("请将第" + std::to_string(first) + "行与第" + std::to_string(line.number()) +
                          std::string(kind.repeated_line_ending),
                      product);
    }
}

// Does nothing where the lines or the header differ from what is stored, since the query sees only
// stored rows. serial_no equals the line number here, so the lowest one found is the first bad
// line on screen.
void Document::vouch_for_stored_products(UseFlags& use_flags) {
    if (!stock.posts_in_database() || !lines_stored_as_they_stand() || !header_as_read(false)) return;
    const auto first = host.sqlca().select_row(
        "select l.serial_no, p.product_id, p.useflag from " + dw_product.definition().table +
            " l left join Tproduct p on p.product_id = l.product_id where l." + std::string(kind.key) +
            " = ? and (p.product_id is null or p.useflag = 'n') order by l.serial_no limit 1",
        {dw_master.stored(dw_master.getrow(), kind.key)});
    if (!first) return use_flags.vouch(dw_product.rowcount() + 1, {});
    const auto line = (*first)[0].integer();
    if (!line) return;
    use_flags.vouch(static_cast<int>(*line), (*first)[1].is_null() ? std::nullopt : std::optional((*first)[2]));
}

int Document::first_line_with_identity(const RowRef& line, PlaceTable& identities) const {
    const auto identity = line_identity(line);
    if (!identity) return line.number();
    const auto same_identity = [&](std::size_t held) {
        return line_identity(dw_product.row(static_cast<int>(held) + 1)) == identity;
    };
    const std::size_t hash = text_hash(identity->product) * 31 + text_hash(identity->batch);
    return static_cast<int>(
               identities.try_emplace(hash, static_cast<std::size_t>(line.number()) - 1, same_identity).first) +
           1;
}

std::optional<LineIdentity> Document::line_identity(const RowRef& line) const {
    const Value& batch = batchno(line);
    // A line without a batch has no identity, so two such lines of one product do not count as
    // repeated.
    if (batch.is_null()) return {};
    return LineIdentity{LineIdentity::of(product_id(line)), LineIdentity::of(batch)};
}

void Document::require_in_header(std::string_view column, std::string notice) const {
    if (header()[column].empty()) throw Refusal(std::move(notice), in_header(column));
}

void Document::require_usable_depots() const {
    for (const std::string_view column : kind.depot_columns) {
        if (host.gf_check_depot(header()[column])) throw Refusal();
    }
}

void Document::require_above_zero(const RowRef& line, const LineColumn& column, std::string_view notice) const {
    if (column(line).decimal().value_or(0) <= 0) throw Refusal(std::string(notice), in_line(line, column));
}

void Document::require_not_negative(const RowRef& line, const LineColumn& column, std::string_view notice) const {
    // Zero passes here but an empty figure does not; require_above_zero refuses both.
    const auto figure = column(line).decimal();
    if (!figure || *figure < 0) throw Refusal(std::string(notice), in_line(line, column));
}

void Document::require_production_date(const RowRef& line) const {
    if (aboutprice(line).as_text() == "1" && product_date(line).is_null()) {
        throw Refusal("采用个别计价的产品，必须输入生产日期!", in_line(line, product_date));
    }
}

void Document::of_get_tableid() {
    if (!dw_master.is_new(dw_master.getrow())) return;
    const std::string find = "select 1 from " + std::string(kind.table) + " where " + std::string(kind.key) + " = ?";
    // A number that is still free is kept. An empty one, or one found in the table, is replaced.
    if (!number().is_null() && !host.sqlca().select_row(find, {number()})) return;

    const Value fresh = host.get_table_id(kind.prefix);
    header().set(kind.key, fresh);
    // The lines carry the document's number as well, and would otherwise keep the old one.
    for (const RowRef& line : dw_product.rows()) line.set(kind.key, fresh);
}

void Document::post_lines(const std::function<StockKey(const RowRef& line)>& row_of,
                          const std::function<void(const RowRef& line, const StockKey& row)>& post,
                          std::initializer_list<std::string_view> shown) {
    // The keys are worked out for all lines before any line is posted, so nothing that `post`
    // writes can change which stock row a later line names.
    const std::vector<RowRef> lines = dw_product.rows();
    std::vector<StockKey> keys;
    keys.reserve(lines.size());
    for (const RowRef& line : lines) keys.push_back(row_of(line));

    std::vector<LineColumn> shown_columns;
    for (const std::string_view column : shown) shown_columns.emplace_back(dw_product, column);
    std::vector<Value> before;
    before.reserve(lines.size() * shown.size());
    try {
        stock.post(keys, [&](std::size_t each) {
            // The old values are saved just before a line is posted, so a line that fails halfway
            // can be restored too. Putting them back relies on the lines being posted in order
            // from the first.
            for (const LineColumn& column : shown_columns) before.push_back(column(lines[each]));
            post(lines[each], keys[each]);
        });
    } catch (const DatabaseError&) {
        // A statement for many rows does not tell which of them it failed on, so no line is shown as posted.
        auto value = before.begin();
        // Restores only the lines that were reached: with two shown columns and six saved values,
        // the first three lines. With no shown columns nothing was saved and the loop does not
        // run.
        for (auto line = lines.begin(); value != before.end(); ++line) {
            for (const LineColumn& column : shown_columns) column.set(*line, *value++);
        }
        throw;
    }
}

bool Document::posts_stored_lines(const std::function<StockKey(const RowRef& line)>& row_of) {
    // The lines are tested first, so a document that cannot be posted this way does not lock its
    // header here.
    return lines_stored_as_shown(row_of) && lock_header_as_read();
}

bool Document::shows_stored_lines(const std::function<StockKey(const RowRef& line)>& row_of) {
    return lines_stored_as_shown(row_of) && header_as_read(false);
}

bool Document::lines_stored_as_shown(const std::function<StockKey(const RowRef& line)>& row_of) const {
    if (!stock.posts_in_database() || !lines_stored_as_they_stand()) return false;
    // The rows of one posting lie in one depot, so the hash leaves it out. No key is kept: where two hashes meet, the
    // lines' keys are made again to be compared.
    const auto lines = static_cast<std::size_t>(dw_product.rowcount());
    const auto key_of = [&](std::size_t place) { return row_of(dw_product.row(static_cast<int>(place) + 1)); };
    PlaceTable rows;
    rows.reserve(lines);
    for (std::size_t place = 0; place < lines; ++place) {
        const StockKey row = key_of(place);
        // A line without a batch does not name a definite stock row.
        if (row.batchno.is_null()) return false;
        const auto same_row = [&](std::size_t held) { return SameStockKey()(key_of(held), row); };
        if (!rows.try_emplace(StockKeyHash::in_one_depot(row), place, same_row).second) return false;
    }
    return true;
}

bool Document::lines_stored_as_they_stand() const {
    // A deleted line is gone from the screen but still stored, and a statement over the stored
    // lines would count it.
    if (dw_product.deletedcount() > 0) return false;
    for (int line = 1; line <= dw_product.rowcount(); ++line) {
        if (dw_product.getitemstatus(line) != RowStatus::unchanged) return false;
        // A line number is an integer, so a number of another kind is no line's stored number.
        if (serial_no(dw_product.row(line)).as<long>() != line) return false;
    }
    return true;
}

bool Document::lock_header_as_read() {
    return header_as_read(true);
}

// Compares the table's revision and status with those the window last read. A header that was
// never stored, has disappeared or has changed in either column gives false. `locked` chooses
// whether the row is also locked.
bool Document::header_as_read(bool locked) {
    const int row = dw_master.getrow();
    if (dw_master.is_new(row)) return false;
    const std::string sql =
        "select revision, stat_flag from " + std::string(kind.table) + " where " + std::string(kind.key) + " = ?";
    // The row is looked up by its stored number, not by the one on screen.
    const Value number = dw_master.stored(row, kind.key);
    const auto stored = locked ? host.sqlca().lock_row(sql, {number}) : host.sqlca().select_row(sql, {number});
    return stored && (*stored)[0] == dw_master.stored(row, "revision") &&
           (*stored)[1] == dw_master.stored(row, "stat_flag");
}

StoredLines Document::stored_lines(Value depot_id, LineBatch batch) const {
    return {.table = dw_product.definition().table,
            .document = kind.key,
            .number = dw_master.stored(dw_master.getrow(), kind.key),
            .depot_id = std::move(depot_id),
            .batch = batch};
}

void Document::write_stored_lines() {
    // The list is emptied before anything runs, so a write that throws leaves none behind to be
    // run a second time.
    const auto writes = std::exchange(line_writes_, {});
    for (const auto& write : writes) write();
}

void Document::pool_stored_batches(const std::vector<RowRef>& lines, std::string_view which) {
    const Value pooled(pooled_batch);
    std::vector<RowRef> renewed;
    for (const RowRef& line : lines) {
        if (batchno(line) != pooled) renewed.push_back(line);
    }
    if (renewed.empty()) return;
    // "is distinct from" also matches a NULL batch, which a plain <> would miss.
    const long written = host.sqlca().execute("update " + dw_product.definition().table + " set batchno = ? where " +
                                                  std::string(kind.key) + " = ? " + std::string(which) +
                                                  " and batchno is distinct from ?",
                                              {pooled, dw_master.stored(dw_master.getrow(), kind.key), pooled});
    // The statement must hit exactly the lines picked on screen: three picked and two written is
    // an error, thrown before the screen changes.
    if (written != std::ssize(renewed)) throw DatabaseError("单据的明细与预期不符");
    for (const RowRef& line : renewed) batchno.set_stored(line, pooled);
}

bool Document::names_locked_depot() const {
    return std::ranges::any_of(kind.depot_columns, [this](std::string_view column) {
        const Value shown = header()[column];
        const Value& stored = dw_master.stored(dw_master.getrow(), column);
        // When the clerk has changed the depot, the stored one is tested as well as the new one;
        // if both are the same, it is asked about once.
        return host.gf_check_depot(shown) || (stored != shown && host.gf_check_depot(stored));
    });
}

// In key order, so that opposite transfers cannot each wait for the other.
void Document::lock_depots() {
    // The set sorts the depots and drops repeats, so a transfer from B to A locks A first, as one
    // from A to B does.
    std::set<Value> depots;
    for (const std::string_view column : kind.depot_columns) depots.insert(header()[column]);
    for (const Value& depot_id : depots) {
        host.sqlca().lock_row("select 1 from Tdepot where depot_id = ?", {depot_id});
        // The test follows the lock, because the depot may have been closed to use before the lock
        // was obtained.
        if (host.gf_check_depot(depot_id)) throw StepFailure();
    }
}

}  // namespace stockbook
