#include "app/condition.h"

#include <array>

#include "platform/text.h"
#include "platform/transaction.h"

namespace stockbook {
namespace {

std::string compared(const std::string& source, Comparison comparison, const std::string& value) {
    constexpr std::array operators{" = ", " <> ", " < ", " <= ", " > ", " >= "};
    const std::string test = source + operators.at(static_cast<std::size_t>(comparison)) + sql_literal(value);
    // To a clerk, an empty cell differs from any value.
    return comparison == Comparison::unequal ? "(" + test + " or " + source + " is null)" : test;
}

// A date stands for its whole day.
std::string compared_with_day(const std::string& source, Comparison comparison, Date day) {
    const std::string first = day.text();
    const std::string last = first + " 23:59:59";
    std::string within = source + " between " + sql_literal(first) + " and " + sql_literal(last);
    switch (comparison) {
        case Comparison::equal: return within;
        case Comparison::unequal: return "(not " + within + " or " + source + " is null)";
        case Comparison::less:
        case Comparison::at_least: return compared(source, comparison, first);
        default: return compared(source, comparison, last);
    }
}

// Nothing when the value is not one that the column can be compared with.
std::optional<std::string> test_for(const Criterion& criterion, const Dialect& dialect) {
    const auto& [column, comparison, as_typed, or_next] = criterion;
    // A code reads what is typed in full width as ASCII, as its cell in a document does.
    const std::string typed = column->ascii_code ? half_width(as_typed) : as_typed;
    const std::string as_text = "coalesce(cast(" + column->source + " as text), '')";
    if (typed.empty()) {
        if (comparison == Comparison::contains) return "1 = 1";
        if (comparison != Comparison::equal && comparison != Comparison::unequal) return {};
        return as_text + (comparison == Comparison::equal ? " = ''" : " <> ''");
    }
    // LIKE would give a meaning to % and _, and the two databases disagree about its case.
    if (comparison == Comparison::contains)
        return "replace(" + as_text + ", " + sql_literal(typed) + ", '') <> " + as_text;

    const auto* coded = column->codes ? column->codes->meant_by(typed) : nullptr;
    const auto value = coded ? std::optional(coded->value) : Value::parse(column->type, typed);
    if (!value || value->is_null()) return {};
    // A date alone stands for its day; typed with a time, even midnight, it is that moment.
    if (const auto day = Value::parse(Type::date, typed); day && day->date() && value->date())
        return compared_with_day(column->source, comparison, *day->date());
    const std::string_view as_number = column->type == Type::decimal ? dialect.as_number : "";
    return compared(column->source + std::string(as_number), comparison, value->text());
}

}  // namespace

std::string where_text(std::span<const Criterion> criteria, const Dialect& dialect) {
    std::string where;
    for (std::size_t index = 0; index < criteria.size(); ++index) {
        const Criterion& criterion = criteria[index];
        const auto test = test_for(criterion, dialect);
        if (!test) throw BadCriterion(criterion.column->complaint(criterion.value), index);
        if (index > 0) where += criteria[index - 1].or_next ? " or " : " and ";
        where += *test;
    }
    return where;
}

}  // namespace stockbook
