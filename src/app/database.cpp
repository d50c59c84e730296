/*
 * Opens a SQLite or PostgreSQL database and brings it to the schema that the program works with.
 * find_database only looks and reports what is there, while open_database connects and hands over
 * to prepare_database, which creates the tables, checks the version and upgrades an older one.
 * Creation and upgrade each open a UnitOfWork, take a turn and then look again, so that of several
 * programs starting together one does the work. A single schema text serves both databases, its
 * `$` words being replaced by the dialect's types.
 */
#include "app/database.h"

#include <filesystem>

#include "module/module.h"
#include "platform/postgres/postgres.h"
#include "platform/sqlite/sqlite.h"

namespace stockbook {
namespace {

// Version 2 gives PostgreSQL the functions of a posting. A database of version 1 is brought up to it by the first
// start of a role that may create functions in it.
constexpr long schema_version = 2;
// check_version accepts the versions from this one up to schema_version, and prepare_database then
// upgrades those below schema_version.
constexpr long oldest_version = 1;

// Only keys are required, and nothing refers to anything: other programs keep the master data, and a document stays
// readable when its product or its depot has gone.
constexpr std::string_view schema = R"(
create table Tschema (version bigint not null);
create table Tsetting (name $text not null primary key, value $text);
create table Tcounter (scope $text not null, day $date not null, last_drawn bigint not null, primary key (scope, day));
create table Treport_format (report $text not null primary key, syntax $text);

create table Tuser (userid $text not null primary key, name $text, depart_id $text, depot_id $text,
    superuser bigint default 0);
create table Tright (userid $text not null, module $text not null, name $text not null,
    primary key (userid, module, name));
create table Tspecial_right (userid $text not null, name $text not null, primary key (userid, name));

create table Toperlog (id $key, userid $text, module $text, action $text, ref_id $text, amt $decimal, remark $text,
    logdate $moment);
create table Tsqlerrlog (id $key, userid $text, message $text, logdate $moment);

create table Tdepot (depot_id $text not null primary key, name $text, check_flag $text, check_serial $text,
    start_date $moment);
create table Tvendor (vendor_id $text not null primary key, name $text);
create table Tproduct (product_id $text not null primary key, name $text, model $text, specs $text, productarea $text,
    unit $text, useflag $text, aboutprice $text, bprice $decimal, price $decimal, sprice $decimal, valid_day bigint,
    lname $text, sname $text);

create table Tbatch_stock (depot_id $text not null, batchno $text not null, product_id $text not null, qty $decimal,
    price $decimal, product_no $text, validday_date $moment, remark $text, primary key (product_id, batchno, depot_id));

create table Tinput (input_id $text not null primary key, depot_id $text, depart_id $text, inputdate $moment, $header);
create table Tinput_product (input_id $text, $line, qty $decimal, price $decimal, bprice $decimal);
create index Tinput_status on Tinput (stat_flag, input_id);
create index Tinput_lines on Tinput_product (input_id);
create index Tinput_prices on Tinput_product (product_id);

create table Toutput (output_id $text not null primary key, depot_id $text, depart_id $text, outputdate $moment,
    vendor_id $text, name $text, rebate_amt $decimal default 0, $header);
create table Toutput_product (output_id $text, $line, qty $decimal, price $decimal, cprice $decimal, sprice $decimal,
    iorder_id $text, bprice $decimal, rebate $decimal);
create index Toutput_status on Toutput (stat_flag, output_id);
create index Toutput_lines on Toutput_product (output_id);
create index Toutput_prices on Toutput_product (product_id);

create table Tmove (move_id $text not null primary key, sdepot_id $text, ddepot_id $text, movedate $moment, $header);
create table Tmove_product (move_id $text, $line, qty $decimal, price $decimal, cprice $decimal, sprice $decimal);
create index Tmove_status on Tmove (stat_flag, move_id);
create index Tmove_lines on Tmove_product (move_id);

create table Tcheck (check_id $text not null primary key, depot_id $text, check_serial $text, start_date $moment,
    end_date $moment, $header);
create table Tcheck_product (check_id $text, $line, accountqty $decimal, oprice $decimal, realqty $decimal,
    nprice $decimal, bprice $decimal, amt $decimal);
create index Tcheck_status on Tcheck (stat_flag, check_id);
create index Tcheck_period on Tcheck (depot_id, check_serial);
create index Tcheck_lines on Tcheck_product (check_id);

insert into Tdepot (depot_id, name) values ('01', '主仓库'), ('02', '分仓库');
insert into Tsetting (name, value) values ('gi_price_num', '2'), ('gb_allow_nill', 'false'), ('gs_outprice', '0'),
    ('gs_price_manager', '0'), ('gf_price_rate', '0'), ('gs_videopath', '');
)";

// What a posting on PostgreSQL cannot leave to the server's own arithmetic, worked out as `Decimal` does it: a weighted
// cost takes each product to 34 significant digits, then their sum, then their quotient, halves away from zero, and
// rounds that to the cost's decimals. Every name inside is the catalogue's, whatever the caller's search path.
constexpr std::string_view posting_functions = R"(
create function stock_weighed_cost(held pg_catalog.numeric, cost pg_catalog.numeric, incoming pg_catalog.numeric,
    incoming_cost pg_catalog.numeric, decimals pg_catalog.int4) returns pg_catalog.numeric
language plpgsql immutable strict parallel safe set search_path = pg_catalog as $$
declare
    total numeric := held + incoming;
    figures numeric[] := array[held * cost, incoming * incoming_cost, 0];
    magnitude numeric;
    first_digit int[] := array[0, 0];
    shift int;
    quotient numeric;
begin
    if total = 0 then return 0; end if;
    for each in 1..3 loop
        if each = 3 then figures[3] := figures[1] + figures[2]; end if;
        magnitude := abs(figures[each]);
        continue when magnitude = 0;
        figures[each] := round(figures[each], 33 - case when magnitude >= 1
            then strpos(magnitude::text || '.', '.') - 2
            else length(ltrim(substr(magnitude::text, 3), '0')) + 1 - length(magnitude::text) end);
    end loop;
    if figures[3] = 0 then return 0; end if;
    -- The exponents of the first digits of the dividend and the divisor.
    foreach magnitude in array array[abs(figures[3]), abs(total)] loop
        first_digit := first_digit[2:2] || case when magnitude >= 1
            then strpos(magnitude::text || '.', '.') - 2
            else length(ltrim(substr(magnitude::text, 3), '0')) + 1 - length(magnitude::text) end;
    end loop;
    -- The quotient's 34 digits as a whole number, exactly, then rounded by what is left over.
    shift := 33 - first_digit[1] + first_digit[2];
    magnitude := abs(figures[3]) * ('1e' || shift)::numeric;
    quotient := div(magnitude, abs(total));
    if quotient < 1e33 then
        shift := shift + 1;
        magnitude := magnitude * 10;
        quotient := div(magnitude, abs(total));
    end if;
    if 2 * (magnitude - quotient * abs(total)) >= abs(total) then quotient := quotient + 1; end if;
    if (figures[3] < 0) <> (total < 0) then quotient := -quotient; end if;
    return trim_scale(round(quotient * ('1e' || -shift)::numeric, decimals));
end
$$;
)";

// Takes the place of `$header` in Tinput, Toutput, Tmove and Tcheck. The headers in
// dataobjects.cpp name revision and stat_flag as their guards, so both must stay in every one of
// these tables.
constexpr std::string_view header_columns =
    "stat_flag $text, duty_person $text, oper_person $text, createdate $moment, amt $decimal, "
    "revision bigint default 0";
// Takes the place of `$line` in the four line tables. The name, model, specs, productarea and unit
// are the line's own copies, which is what keeps it readable without its row in Tproduct.
constexpr std::string_view line_columns =
    "line_id $key, serial_no bigint, product_id $text, name $text, model $text, specs $text, productarea $text, "
    "unit $text, aboutprice $text, batchno $text, product_no $text, product_date $date";

std::string schema_in(const Dialect& dialect) {
    // The order matters. The texts for `$header` and `$line` contain `$` words themselves, so they
    // go in first and the later passes reach what they brought. `$line`, for example, brings
    // `line_id $key`, and the pass for `$key` then puts the dialect's generated key there.
    const std::initializer_list<std::pair<std::string_view, std::string_view>> words{
        {"$header", header_columns},        {"$line", line_columns},      {"$key", dialect.generated_key},
        {"$text", dialect.text_type},       {"$date", dialect.date_type}, {"$moment", dialect.datetime_type},
        {"$decimal", dialect.decimal_type},
    };
    std::string sql(schema);
    for (const auto& [word, meaning] : words) {
        // The search goes on from the start of the text just put in, not from its end, so a
        // meaning must never contain its own word, or the loop would not stop.
        for (auto at = sql.find(word); at != std::string::npos; at = sql.find(word, at)) {
            sql.replace(at, word.size(), meaning);
        }
    }
    // Added after the replacement, so the functions reach the server exactly as they are written
    // above.
    if (dialect.posts_in_database) sql.append(posting_functions);
    return sql.append(dialect.own_tables);
}

// The superuser flag and the single rights are both stored. The tables must exist by now, and
// depot '01' is one of the two rows that the schema inserts.
void add_first_user(Transaction& sqlca, const std::string& userid) {
    sqlca.execute(
        "insert into Tuser (userid, name, depart_id, depot_id, superuser) values (?, '管理员', 'D1', '01', 1)",
        {userid});
    const auto grant = [&](std::string_view module, std::initializer_list<std::string_view> rights) {
        for (const std::string_view right : rights) {
            sqlca.execute("insert into Tright (userid, module, name) values (?, ?, ?)", {userid, module, right});
        }
    };
    // Follows document_kinds(), so a kind added there gets its rights in a new database without a
    // change here. A database that already exists gets none, since only first_start calls this
    // function.
    for (const DocumentKind* kind : document_kinds())
        grant(kind->module, {"print", "update", "modify", "delete", "red"});
    grant("product", {"look", "modify"});
    for (const auto* right : {"vendorprice", "customerprice", "showqty"}) {
        sqlca.execute("insert into Tspecial_right (userid, name) values (?, ?)", {userid, right});
    }
}

// Looks for Tschema alone. first_start commits it together with all the other tables, so its
// presence stands for the whole schema.
bool has_schema(Transaction& sqlca) {
    return sqlca.select_row(sqlca.connection().dialect().find_table, {"Tschema"}).has_value();
}

// A dialect with an empty find_anything has no such query, and the answer is then no.
// find_database therefore refuses a foreign database only where the dialect provides the query.
bool holds_anything(Transaction& sqlca) {
    const std::string_view find = sqlca.connection().dialect().find_anything;
    return !find.empty() && sqlca.select_row(find).has_value();
}

// Several workstations may find the database empty at the same moment.
void first_start(Transaction& sqlca, const std::string& first_user) {
    UnitOfWork work(sqlca);
    sqlca.take_turn();
    // prepare_database asked this before the turn was taken, and another workstation may have made
    // the tables since. Without the second look, the create statements would run into existing
    // tables and fail.
    if (has_schema(sqlca)) return;
    sqlca.execute(schema_in(sqlca.connection().dialect()));
    sqlca.execute("insert into Tschema (version) values (?)", {schema_version});
    add_first_user(sqlca, first_user);
    // Tables, version row and first user are committed together. An exception on the way here
    // skips the commit, so no half-made schema is kept.
    work.commit();
}

}  // namespace

std::unique_ptr<Connection> connect(const std::string& path_or_url) {
    return names_postgres(path_or_url) ? connect_postgres(path_or_url) : connect_sqlite(path_or_url);
}

// There are three outcomes. A missing file gives is_empty and no sqlca; a database without Tschema
// gives is_empty and an open sqlca; one with Tschema gives an open sqlca and is_empty false, once
// its version has passed. A caller must therefore test sqlca before using it, even when is_empty
// is known.
FoundDatabase find_database(const std::string& path_or_url, bool may_make_folder) {
    // `file:` names and `:memory:` are not plain paths, so asking the file system about them would
    // tell nothing. They go on to the connection below.
    const bool is_missing_file = !names_postgres(path_or_url) && !path_or_url.starts_with("file:") &&
                                 path_or_url != ":memory:" && !std::filesystem::exists(path_or_url);
    if (is_missing_file) {
        // A bare name such as `stock.db` has an empty parent path. Made absolute first, it has the
        // working directory as its folder.
        const auto folder = std::filesystem::absolute(path_or_url).parent_path();
        if (!may_make_folder && !std::filesystem::is_directory(folder)) {
            throw DatabaseError("文件夹 " + folder.string() + " 不存在");
        }
        return {.is_empty = true};
    }
    // Does not go through connect(), which creates a missing SQLite file; this function must
    // create none.
    FoundDatabase found{.sqlca = Transaction(names_postgres(path_or_url) ? connect_postgres(path_or_url)
                                                                         : connect_sqlite(path_or_url, false))};
    Transaction& sqlca = *found.sqlca;
    found.is_empty = !has_schema(sqlca);
    // No Tschema but something else inside means that the tables belong to others. The refusal
    // comes before any caller can take the database for one that waits for its first start.
    if (found.is_empty && holds_anything(sqlca)) {
        throw DatabaseError(sqlca.connection().description() + " 是另一个程序的数据库，本程序不会改动它");
    }
    // An older version that can be upgraded passes here and is left as it is; the upgrade itself
    // belongs to prepare_database.
    if (!found.is_empty) check_version(sqlca);
    return found;
}

Transaction open_database(const std::string& path_or_url, const std::string& first_user) {
    if (!names_postgres(path_or_url))
        std::filesystem::create_directories(std::filesystem::absolute(path_or_url).parent_path());
    Transaction sqlca(connect(path_or_url));
    prepare_database(sqlca, first_user);
    return sqlca;
}

namespace {

// An empty Tschema gives a null maximum, which becomes 0 here. Both callers run after
// check_version, which has already refused a null.
long version_of(Transaction& sqlca) {
    return sqlca.select_value("select max(version) from Tschema").integer().value_or(0);
}

// Several workstations may find the old version at the same moment. A role that may not create functions leaves the
// database as it was.
void upgrade(Transaction& sqlca) {
    UnitOfWork work(sqlca);
    sqlca.take_turn();
    const long version = version_of(sqlca);
    // Read again after taking the turn, because another workstation may have finished the upgrade
    // in the meantime. Going on would repeat `create function` for a function that exists, which
    // PostgreSQL rejects.
    if (version == schema_version) return;
    try {
        // Where postings do not run in the database, going from version 1 to 2 changes nothing but
        // the number.
        if (sqlca.connection().dialect().posts_in_database) sqlca.execute(posting_functions);
    } catch (const DatabaseError& error) {
        // Tells the clerk that the database's owner has to start the program once, and keeps the
        // server's own message at the end. It leaves before the version is updated and committed,
        // so the database still counts as version 1.
        throw DatabaseError("数据库的结构版本是 " + std::to_string(version) +
                            "，须先由数据库的所有者启动一次本程序，升级到版本 " + std::to_string(schema_version) +
                            "（" + error.what() + "）");
    }
    sqlca.execute("update Tschema set version = ?", {schema_version});
    work.commit();
}

}  // namespace

// With the present constants, versions 1 and 2 pass, while 0, 3 and a null are refused. The Value
// is kept beside the number so that the message can show what was really found.
void check_version(Transaction& sqlca) {
    const Value version = sqlca.select_value("select max(version) from Tschema");
    const auto number = version.integer();
    if (!number || *number < oldest_version || *number > schema_version) {
        throw DatabaseError("数据库的结构版本是 " + version.text() + "，本程序只能使用版本 " +
                            std::to_string(schema_version) + "，请升级程序");
    }
}

// The check stands before the upgrade, so a newer database is refused before anything is written
// to it. A database that first_start has just made already carries schema_version and skips the
// upgrade.
void prepare_database(Transaction& sqlca, const std::string& first_user) {
    if (!has_schema(sqlca)) first_start(sqlca, first_user);
    check_version(sqlca);
    if (version_of(sqlca) < schema_version) upgrade(sqlca);
}

}  // namespace stockbook
