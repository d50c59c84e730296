/*
 * Searches, picks and edits products, and lists rows about a single one. ProductSearchDialog loads
 * the products and queries again as the search text changes; ProductPicker hands its list to the
 * caller by an event, while ProductWindow checks the changed rows and stores them together.
 * ProductListDialog retrieves by the arguments it was given and raises whichever event its Values
 * name.
 */
#include "app/dialogs/product_dialogs.h"

#include "app/columns.h"
#include "module/document/product.h"
#include "module/host/attempt.h"

namespace stockbook {
namespace {

constexpr const char* several_rows_hint = "按住 Ctrl 或 Shift 可选择多行";

Definition search_box() {
    return {.fields_per_line = 1, .columns = {columns::text("text", "查找(代码、名称、型号或规格)", 30).editable()}};
}

}  // namespace

// For an unknown product the names are empty and the trim removes the leftover blanks, so the
// caption is just the code.
std::string product_caption(Host& host, const Value& product_id) {
    const Product product = find_product(host, product_id).value_or(Product{});
    return trimmed(product_id.text() + "  " + product.name.text() + " " + product.model.text() + " " +
                   product.specs.text());
}

ProductSearchDialog::ProductSearchDialog(Host& its_host, std::string_view name, std::string_view title, Size size,
                                         DataWidget::Settings settings)
    : Dialog(its_host, name, title, size, its_host.dataobject("d_product"), settings),
      dw_search(*this, host, "dw_search", search_box()) {
    dw_search.editchanged = [this](std::string_view text) { search(text); };
    // Leaving the search box or pressing an arrow key moves to the list, so a row can be reached
    // without the mouse.
    dw_search.ue_todetail = [this] { dw_list.setfocus(); };
    dw_search.ue_key = [this](Arrow /*key*/) { dw_list.setfocus(); };
}

void ProductSearchDialog::open() {
    dw_list.retrieve();
    dw_search.insertrow();
    dw_search.setfocus();
}

void ProductSearchDialog::search(std::string_view text) {
    // Searching retrieves the list again, which would replace rows that hold unsaved typing.
    if (dw_list.has_changes()) return desktop().status("请先保存已修改的产品，再查找");
    const std::string wanted = trimmed(text);
    // In SQL, joining a null makes the whole text null, so without coalesce a product lacking a
    // model could not be found. The blanks keep the end of one column from running into the next.
    const std::string searched =
        "lower(product_id || ' ' || coalesce(name, '') || ' ' || coalesce(model, '') || ' ' || coalesce(specs, ''))";
    if (wanted.empty()) {
        dw_list.retrieve();
    } else {
        // Removing the wanted text changes the searched text exactly when it occurs there: taking
        // "m6" out of "p1 螺丝 m6" leaves something different. Unlike LIKE, this gives % and _ no
        // special meaning. Both sides are lowered, so case does not matter.
        dw_list.retrieve({wanted}, "replace(" + searched + ", lower(?), '') <> " + searched);
    }
}

ProductPicker::ProductPicker(Host& its_host, std::shared_ptr<d_dw_ancestor> caller)
    : ProductSearchDialog(its_host, "w_base_product_select", "选择产品", {2900, 2000}, to_choose_from),
      caller_(std::move(caller)),
      st_hint(*this, "st_hint", several_rows_hint, StaticText::Style::hint) {
    dw_list.show_columns({"product_id", "name", "model", "specs", "productarea", "unit", "aboutprice", "useflag"});
    accept_on_double_click();
    arrange_around_list(dw_search, st_hint);
}

bool ProductPicker::answer() {
    // The caller's event runs while the picker is still open, because accept() closes it after
    // answer() returns.
    if (caller_) caller_->raise(&d_dw_ancestor::ue_mproductselected, dw_list);
    return true;
}

ProductWindow::ProductWindow(Host& its_host)
    : ProductSearchDialog(its_host, "w_basew_product", "产品资料", {4201, 2300}, to_fill_in),
      cb_add(*this, "cb_add", {"新增(&A)", "Custom039!", "新增一个产品"}, [this] { add(); }),
      st_hint(*this, "st_hint", "不再使用的产品请将状态改为“暂停”", StaticText::Style::hint) {
    // This replaces the whole look, so the is_default set by Dialog is not carried over.
    cb_ok.look = {.text = "保存(&S)", .picture = "Save!"};
    // Esc is too easily pressed to drop an hour's typing unasked.
    cb_cancel.look.cancel = false;
    dw_list.itemchanged = [this](const RowRef& product, std::string_view column, const Value& /*data*/) {
        return typed(product, column);
    };
    // A new row exists only in the list and can be dropped; a stored one stays.
    dw_list.ue_delete = [this] {
        if (dw_list.is_new(dw_list.getrow())) return dw_list.deleterow(dw_list.getrow());
        desktop().status("已保存的产品不能删除，只能暂停使用");
    };
    arrange_around_list(dw_search, Row{cb_add, st_hint});
}

void ProductWindow::open() {
    ProductSearchDialog::open();
    if (host.gf_check_userright("product", "modify")) return;
    // Replaces all of to_fill_in, and add() later reads this flag to learn that the right is
    // missing.
    dw_list.settings = {.readonly = true};
}

void ProductWindow::add() {
    if (dw_list.settings.readonly) return desktop().status("您没有修改产品资料的权限");
    dw_list.ue_insert();
    dw_list.to_first_editable_column();
    dw_list.setfocus();
}

Verdict ProductWindow::typed(const RowRef& product, std::string_view column) {
    // The code of a new row stays free to change until the row is stored.
    if (column != "product_id" || dw_list.is_new(product.number())) return Verdict::accept;
    desktop().status("已保存的产品不能更改代码");
    return Verdict::reject;
}

bool ProductWindow::answer() {
    // Without changes there is nothing to store and the window may close. Refusals are thrown
    // before the UnitOfWork is created, so by then nothing has been written.
    return !dw_list.has_changes() || attempt(host, {"保存失败!"}, [this](Step& /*step*/) {
        // The right may have been taken away since the window opened.
        if (!host.gf_check_userright("product", "modify")) throw Refusal();
        for (const RowRef& product : dw_list.rows()) {
            if (dw_list.is_modified(product.number())) check(product);
        }
        // All changed rows go into one unit of work with the commit last, so an exception from
        // update skips the commit.
        UnitOfWork work(host.sqlca());
        dw_list.update(work);
        work.commit();
    });
}

void ProductWindow::check(const RowRef& product) {
    // Each refusal names the widget, row and column of the cell that failed.
    const auto require = [&](bool holds, std::string_view column, const char* notice) {
        if (!holds) throw Refusal(notice, {&dw_list, product.number(), column});
    };
    if (dw_list.is_new(product.number())) {
        // Documents look a code up without the blanks around it.
        const std::string code = trimmed(product["product_id"].text());
        require(!code.empty(), "product_id", "产品代码不能为空!");
        // The trimmed code is put back before the duplicate search, so " P1 " is compared, and
        // later stored, as "P1".
        product.set("product_id", code);
        // find catches a code that another row in the list already has; the select catches stored
        // products that a search has left out of the list.
        require(dw_list.find({{"product_id", code}}) == product.number() &&
                    !host.sqlca().select_row("select 1 from Tproduct where product_id = ?", {code}),
                "product_id", "产品代码已存在!");
    }
    require(!product["name"].empty(), "name", "产品名称不能为空!");
    for (const auto* column : {"bprice", "price", "sprice", "valid_day"}) {
        // An empty cell counts as 0 and passes, while -1 is refused.
        require(product[column].decimal().value_or(0) >= 0, column, "价格和保质期不能为负数!");
    }
}

// Cancel means what it says; the close box and the clerk's work are worth a question.
bool ProductWindow::closequery() {
    if (!dw_list.has_changes() || focus() == &cb_cancel) return true;
    const Answer wish = desktop().ask_or_cancel("保存产品资料？");
    // No closes and drops the changes, yes closes only if answer() succeeds, and any other reply
    // keeps the window open.
    return wish == Answer::no || (wish == Answer::yes && answer());
}

// The hint about selecting several rows appears only with ue_productselected; for other events, or
// none, it is blank.
ProductListDialog::ProductListDialog(Host& its_host, std::string_view name, const Values& values,
                                     std::shared_ptr<d_dw_ancestor> caller, Record arguments)
    : Dialog(its_host, name, values.title, {2600, 1600}, its_host.dataobject(values.dataobject), to_choose_from),
      values_(values),
      caller_(std::move(caller)),
      arguments_(std::move(arguments)),
      st_product(*this, "st_product", "", StaticText::Style::sunken),
      st_hint(*this, "st_hint", values.event == &d_dw_ancestor::ue_productselected ? several_rows_hint : "",
              StaticText::Style::hint) {
    accept_on_double_click();
    arrange_around_list(st_product, st_hint);
}

void ProductListDialog::open() {
    // A line keeps its code as it was typed.
    arguments_.back() = trimmed(arguments_.back().text());
    // The caption and the retrieval both use the trimmed code, so the trim has to come first.
    // arguments_ must not be empty, since its last value is taken.
    st_product.text = product_caption(host, arguments_.back());
    dw_list.retrieve(arguments_);
    dw_list.setfocus();
}

bool ProductListDialog::answer() {
    // With no caller or no event, accepting just closes the dialog.
    if (caller_ && values_.event) caller_->raise(values_.event, dw_list);
    return true;
}

}  // namespace stockbook
