/*
 * Builds the named Definitions that say which columns the module's windows show, where the rows
 * come from and where they are stored. make_dataobjects reads the depots into one shared code
 * table, has document_objects derive five definitions for each of the four document kinds, and
 * adds the single ones. Columns are put together from the shared Specs below, so a label or a
 * width is mostly stated once. The depot code table refers to the transaction, which must
 * therefore outlive the returned map and the copies made from it.
 */
#include "app/dataobjects.h"

#include <algorithm>

#include "app/columns.h"
#include "module/issue/issue.h"
#include "module/receipt/receipt.h"
#include "module/stocktake/stocktake.h"
#include "module/transfer/transfer.h"

namespace stockbook {
namespace {

using namespace columns;
using Columns = std::vector<Column>;

// Appends to its own copy of the first list, so shared lists such as own_fields stay as they are.
// A single Spec has to be wrapped in `Columns{...}` to take part.
Columns operator+(Columns first, const Columns& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

const Spec product_id = text("product_id", "产品代码", 12).ascii_code();
const Spec name = text("name", "产品名称", 16);
const Spec model = text("model", "型号", 7);
const Spec specs = text("specs", "规格", 7);
const Spec productarea = text("productarea", "产地", 6);
const Spec unit = text("unit", "单位", 4);
const Spec lname = text("lname", "大类", 8);
const Spec sname = text("sname", "小类", 8);
const Spec batchno = text("batchno", "批次", 13);
const Spec product_no = text("product_no", "生产编号", 8);
const Spec validday_date = moment("validday_date", "有效期至");
const Spec stock_qty = quantity("qty", "库存数量");
const Spec stock_price = money("price", "成本价");
const Spec bprice = money("bprice", "指导进价");
const Spec depart_id = text("depart_id", "部门", 6).ascii_code();
// The text pairs what is shown with what is stored, with a tab between them and a slash after each
// pair. The where texts below use the stored codes: '0' for the entry header and '1' for the price
// histories.
const Spec stat_flag = text("stat_flag", "状态", 6).choices(CodeTable::parse("未审核\t0/已审核\t1/被红冲\t2/红冲\t3/"));

// The columns made here share one code table through its pointer, so entries read anew appear in
// all of them.
Spec depot(const std::shared_ptr<CodeTable>& depots, std::string column = "depot_id", std::string label = "仓库") {
    return text(std::move(column), std::move(label), 12).choices(depots).ascii_code();
}

// A line without a quantity or a price has no amount, rather than an amount of zero. A quantity of
// 3 at 2.5 gives 7.5; the product is not rounded here.
Value line_amount(const RowRef& line) {
    const auto qty = line["qty"].decimal();
    const auto price = line["price"].decimal();
    return qty && price ? *qty * *price : Value();
}

// The figures of a receipt, issue or transfer line.
Columns traded(std::string price_label) {
    return {quantity("qty", "数量").editable(), money("price", std::move(price_label)).editable(),
            money("amt", "金额", 11).computed(line_amount)};
}

// The same columns as a list shows them: read-only, and named with their table.
Columns listed(Columns columns, const std::string& table) {
    // Must come before the loop, which gives a source to every column that is left. A computed
    // `amt`, for instance, has an empty source and drops out here; kept, it would be read from a
    // table column that does not exist.
    std::erase_if(columns, [](const Column& column) { return column.width == 0 || column.source.empty(); });
    for (Column& column : columns) {
        column.editable = column.has_button = false;
        column.source = table + "." + column.name;
    }
    return columns;
}

// A kind's header in its two forms, its lines, its list, and the list's hidden companion.
std::vector<Definition> document_objects(const DocumentKind& kind, const Columns& own_fields, const Columns& figures) {
    const std::string table(kind.table);
    // The schema has to follow this naming, as Tmove and Tmove_product do.
    const std::string line_table = table + "_product";
    const std::string key(kind.key);
    const Spec number = text(key, "单号", 16);

    // These fields serve both headers and, split in two, the list. revision is never shown but has
    // to be present, because the header names it as a guard; it starts at 0, like its default in
    // the schema.
    const Columns fields = Columns{number, stat_flag} + own_fields +
                           Columns{text("duty_person", "业务员", 8).editable(), text("oper_person", "操作员", 8),
                                   moment("createdate", "制单时间"), money("amt", "单据金额", 11),
                                   integer("revision", "").hidden().initially(0)};
    // The two headers differ only in name and where text: the entry header takes the documents
    // with stat_flag '0', the maintenance header one document by its key.
    const auto header = [&](std::string_view object, std::string where) {
        return Definition{.name = std::string(object),
                          .fields_per_line = 4,
                          .columns = fields,
                          .from = table,
                          .where = std::move(where),
                          .order_by = key,
                          .table = table,
                          .key = key,
                          .guards = {"revision", "stat_flag"}};
    };

    // The database generates line_id, so a new row has none before it is stored, and the
    // document's key with serial_no tells such rows apart. Lines without a serial_no sort last, by
    // line_id. `unfilled` and `sum_amt` have no column in the table.
    const Definition lines{
        .name = std::string(kind.line_object),
        .columns = Columns{product_id.editable().with_button(), name, model, specs, productarea, unit} + figures +
                   Columns{batchno, product_no.editable(), date("product_date", "生产日期").editable(), number.hidden(),
                           integer("serial_no", "序号").hidden(), text("aboutprice", "").hidden(),
                           integer("line_id", "").hidden(), integer("unfilled", "").hidden().unstored(),
                           money("sum_amt", "合计金额").hidden().summing("amt")},
        .from = line_table,
        .where = key + " = ?",
        .order_by = "serial_no nulls last, line_id",
        .table = line_table,
        .key = "line_id",
        .generated_key = true,
        // Every save numbers the lines 1 to n first.
        .new_rows_told_by = {key, "serial_no"},
    };

    // What tells documents apart comes first, then the line, and the rest of the header last. `amt` is the header's.
    Columns leading = fields;
    // To the front go the key, the coded columns and the editable moments, in their present order.
    // For a transfer these are the number, the status, both depots and movedate; createdate is not
    // editable and stays behind. The test reads `editable`, so it has to run before `listed`
    // clears that flag.
    const auto rest = std::stable_partition(leading.begin(), leading.end(), [&key](const Column& column) {
        return column.name == key || column.codes || (column.editable && column.type == Type::datetime);
    });
    // Copied out first, since the next statement erases these elements from `leading`.
    const Columns trailing(rest, leading.end());
    leading.erase(rest, leading.end());
    Columns line =
        Columns{integer("serial_no", "序号"), product_id, name, model, specs, unit} + figures + Columns{batchno};
    // `listed` drops a computed amt by itself, but the amt of a stocktake line is stored and would
    // get through. Two columns of the list would then be called amt.
    std::erase_if(line, [](const Column& column) { return column.name == "amt"; });
    // The left join keeps a document without lines as one row with empty line columns. A document
    // with three lines gives three rows, each repeating the header's columns, its amt included.
    const Definition list{
        .name = std::string(kind.list.grid_object),
        .columns = listed(leading, "h") + listed(line, "l") + listed(trailing, "h"),
        .from = table + " h left join " + line_table + " l on l." + key + " = h." + key,
        .order_by = "h." + key + ", l.serial_no nulls last, l.line_id",
    };

    return {header(kind.entry.header_object, "stat_flag = '0'"), header(kind.maintenance.header_object, key + " = ?"),
            lines, list, Definition{.name = std::string(kind.list.distinct_object), .columns = {number}}};
}

// `only` is added to the where text as it stands, so it must be empty or begin with " and ". The
// depot is the first parameter and the product the second. A batch whose product has gone is still
// listed, with nulls in the product's columns.
Definition batches(std::string object, const std::string& only) {
    return {
        .name = std::move(object),
        .columns = {batchno.of("s"), stock_qty.of("s"), stock_price.of("s"), product_no.of("s"), validday_date.of("s"),
                    product_id.of("s").hidden(), name.of("p").hidden(), model.of("p").hidden(), specs.of("p").hidden(),
                    productarea.of("p").hidden(), unit.of("p").hidden()},
        .from = "Tbatch_stock s left join Tproduct p on p.product_id = s.product_id",
        .where = "s.depot_id = ? and s.product_id = ?" + only,
        .order_by = "s.batchno",
    };
}

// Lists the lines of one product from documents with stat_flag '1', newest first. Documents of the
// same moment follow by descending number, and undated ones come last. The date column is a
// parameter because each table names its own.
Definition price_history(std::string object, const DocumentKind& kind, const std::string& date_column,
                         const Spec& depot_id) {
    const std::string table(kind.table);
    const std::string key(kind.key);
    return {
        .name = std::move(object),
        .columns = {moment(date_column, "日期").of("h"), text(key, "单号", 16).of("h"), depot_id.of("h"),
                    quantity("qty", "数量").of("l"), money("price", "单价").of("l")},
        .from = table + "_product l join " + table + " h on h." + key + " = l." + key,
        .where = "l.product_id = ? and h.stat_flag = '1'",
        .order_by = "h." + date_column + " desc nulls last, h." + key + " desc, l.serial_no nulls last, l.line_id",
    };
}

Definition products() {
    Definition definition{
        .name = "d_product",
        .columns =
            {product_id, name, model, specs, productarea, unit,
             text("aboutprice", "计价方式", 11).choices(CodeTable::parse("加权平均\t0/个别计价\t1/")).initially("0"),
             bprice, money("price", "售价"), money("sprice", "最低售价"), integer("valid_day", "保质期(天)"), lname,
             sname, text("useflag", "状态", 7).choices(CodeTable::parse("在用\ty/暂停\tn/")).initially("y")},
        .from = "Tproduct",
        .order_by = "product_id",
        .table = "Tproduct",
        .key = "product_id",
    };
    // Covers the key too, so a product's code can be typed in.
    for (Column& column : definition.columns) column.editable = true;
    return definition;
}

// realqty has no source, so its cells come out blank, to be filled in by counting. The report
// syntax refers to columns by name, so renaming one means changing it there as well; depot_id is
// present because the report's head uses it.
Definition counting_sheet(const Spec& depot_id) {
    const std::string stock = "Tbatch_stock";
    const std::string product = "Tproduct";
    return {
        .name = "d_check_print",
        .columns = {lname.of(product), sname.of(product), product_id.of(stock), name.of(product), model.of(product),
                    specs.of(product), productarea.of(product), unit.of(product), batchno.of(stock),
                    product_no.of(stock), validday_date.of(stock), stock_price.of(stock),
                    quantity("qty", "帐存数量").of(stock), Spec("realqty", "实存数量", Type::decimal, 14).unstored(),
                    depot_id.of(stock)},
        .from = "Tbatch_stock left join Tproduct on Tproduct.product_id = Tbatch_stock.product_id",
        .order_by = "Tbatch_stock.product_id, Tbatch_stock.batchno",
        .syntax = R"syntax(
            report(title="盘点准备单" head="depot_id")
            table(columns="product_id name model specs unit batchno qty realqty" sums="qty" sort="sname A product_id A")
            group(by=("sname") compute_group="string(sname)+' 小计'"))syntax",
    };
}

std::shared_ptr<CodeTable> depot_codes(Transaction& sqlca) {
    auto depots = std::make_shared<CodeTable>();
    // Kept as a function so that the depots can be read again later. The select asks for the name
    // before the code because an entry holds the shown text first and the stored value second.
    depots->read = [&sqlca] {
        std::vector<CodeTable::Entry> entries;
        sqlca.select("select name, depot_id from Tdepot order by depot_id", {}, [&entries](Record& depot) {
            entries.push_back({depot[0].text(), depot[1]});
        });
        return entries;
    };
    // Filled at once, so the codes work before anyone calls `read` again.
    depots->entries = depots->read();
    return depots;
}

}  // namespace

TextMap<Definition> make_dataobjects(Transaction& sqlca) {
    const auto depots = depot_codes(sqlca);
    const Spec depot_id = depot(depots);
    const Spec cprice = money("cprice", "成本价");
    const Spec sprice = money("sprice", "售价").hidden();
    // The third state stands for null. The depots that the schema inserts have no check_flag, so
    // they begin in it.
    const CodeTable period_states{{{"盘点中", "y"}, {"已结束", "n"}, {"未开始", Value()}}};

    TextMap<Definition> objects;
    const auto add = [&objects](const std::vector<Definition>& definitions) {
        // `emplace` keeps the first definition of a name and ignores a later one, so two kinds
        // must not share an object name.
        for (const Definition& definition : definitions) objects.emplace(definition.name, definition);
    };
    add(document_objects(receipt,
                         {depot_id.editable(), moment("inputdate", "入库日期").editable(), depart_id.editable()},
                         traded("入库单价") + Columns{bprice.hidden()}));
    // The header has a `name` of its own beside the product's in the lines. It is hidden, and
    // `listed` drops hidden columns, so only the product's reaches the list.
    add(document_objects(issue,
                         {depot_id.editable(), moment("outputdate", "出库日期").editable(), depart_id.editable(),
                          text("vendor_id", "").hidden(), text("name", "").hidden(),
                          money("rebate_amt", "").hidden().initially(Decimal(0))},
                         traded("出库单价") + Columns{cprice, sprice, text("iorder_id", "").hidden(), bprice.hidden(),
                                                      quantity("rebate", "").hidden()}));
    add(document_objects(transfer,
                         {depot(depots, "sdepot_id", "调出仓库").editable(),
                          depot(depots, "ddepot_id", "调入仓库").editable(), moment("movedate", "调拨日期").editable()},
                         traded("调拨单价") + Columns{cprice, sprice}));
    // Does not use `traded`: a counted line has two quantities and two prices, and its amt is a
    // stored column that line_amount does not work out. Of its figures, only the counted quantity
    // and the new cost can be edited.
    add(document_objects(
        stocktake,
        {depot_id.editable(), text("check_serial", "盘点序号", 13), moment("start_date", "盘点开始"),
         moment("end_date", "盘点结束")},
        {quantity("accountqty", "帐存数量"), money("oprice", "原成本价", 8), quantity("realqty", "实存数量").editable(),
         money("nprice", "新成本价", 8).editable(), money("amt", "盈亏金额"), bprice.hidden()}));
    // d_batches_in_stock leaves out the batches whose qty is not above 0, which
    // d_based_batchno_grid keeps. The last three definitions have no `from`: they describe cells
    // to fill in, not rows of a table.
    add({
        products(),
        counting_sheet(depot_id),
        batches("d_based_batchno_grid", ""),
        batches("d_batches_in_stock", " and s.qty" + std::string(sqlca.connection().dialect().as_number) + " > '0'"),
        price_history("d_importprice", receipt, "inputdate", depot_id),
        price_history("d_saleprice", issue, "outputdate", depot_id),
        {.name = "d_product_stock",
         .columns = {depot_id, batchno, stock_qty, stock_price, product_no, validday_date,
                     quantity("sum_qty", "合计数量").hidden().summing("qty")},
         .from = "Tbatch_stock",
         .where = "product_id = ?",
         .order_by = "depot_id, batchno"},
        {.name = "d_check_stat",
         .fields_per_line = 2,
         .columns = {depot_id.editable(), text("check_flag", "状态", 6).choices(period_states)}},
        {.name = "d_report_group", .fields_per_line = 1, .columns = {text("name", "", 8).editable()}},
        {.name = "d_based_batchno_select_qty", .fields_per_line = 1, .columns = {quantity("qty", "").editable()}},
    });
    return objects;
}

}  // namespace stockbook
