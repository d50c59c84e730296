/*
 * Builds Column descriptions by chaining. A free function such as text or money starts a Spec with
 * a type and a width, each modifier returns a changed copy, and the result converts to a Column.
 * As no modifier alters the Spec it is called on, one const Spec can be the base of several
 * columns.
 */
#pragma once

#include "platform/definition.h"
#include "platform/text.h"

// A short way to write the columns of a DataWidget object: `money("price", "单价").editable()`.
namespace stockbook::columns {

class Spec {
public:
    // Read from and stored in the database column of the same name, unless told otherwise.
    Spec(std::string name, std::string label, Type type, int width)
        : column_{.name = name, .label = std::move(label), .type = type, .width = width, .source = std::move(name)} {}

    // Implicit, so that a braced list of Specs can fill a vector of Column.
    operator Column() const { return column_; }

    Spec editable() const { return with(&Column::editable, true); }
    // Width 0 is the mark of a hidden column; `listed` in dataobjects.cpp tests for it.
    Spec hidden() const { return with(&Column::width, 0); }
    Spec with_button() const { return with(&Column::has_button, true); }
    Spec ascii_code() const { return with(&Column::ascii_code, true); }
    Spec decimals(int count) const { return with(&Column::decimals, count); }
    Spec initially(Value value) const { return with(&Column::initial, std::move(value)); }
    Spec choices(std::shared_ptr<CodeTable> codes) const { return with(&Column::codes, std::move(codes)); }
    Spec choices(CodeTable codes) const { return choices(std::make_shared<CodeTable>(std::move(codes))); }
    // `money("price", "单价").of("l")` reads from l.price and is still named price. It replaces the
    // source, so the last of `of` and `unstored` in a chain wins.
    Spec of(const std::string& table) const { return with(&Column::source, table + "." + column_.name); }
    Spec unstored() const { return with(&Column::source, std::string()); }
    Spec summing(std::string column) const { return unstored().with(&Column::sum_of, std::move(column)); }
    Spec computed(std::function<Value(const RowRef&)> formula) const {
        return unstored().with(&Column::computed, std::move(formula));
    }

private:
    // T is deduced from the member and from the value, and the two must agree exactly. That is why
    // `unstored` passes a std::string, not a literal.
    template <class T>
    Spec with(T Column::*member, T value) const {
        Spec changed = *this;
        changed.column_.*member = std::move(value);
        return changed;
    }

    Column column_;
};

inline Spec text(std::string name, std::string label, int width = 10) {
    return {std::move(name), std::move(label), Type::text, width};
}

inline Spec integer(std::string name, std::string label) {
    // Measured first, because the next line moves the label away.
    const int width = text_width(label);
    return {std::move(name), std::move(label), Type::integer, width};
}

inline Spec quantity(std::string name, std::string label) {
    return {std::move(name), std::move(label), Type::decimal, 8};
}

inline Spec money(std::string name, std::string label, int width = 9) {
    return Spec(std::move(name), std::move(label), Type::decimal, width).decimals(2);
}

inline Spec date(std::string name, std::string label) {
    return {std::move(name), std::move(label), Type::date, 13};
}

inline Spec moment(std::string name, std::string label) {
    return {std::move(name), std::move(label), Type::datetime, 19};
}

}  // namespace stockbook::columns
