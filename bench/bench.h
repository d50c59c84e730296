#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "floor.h"
#include "measure.h"
#include "module/document/document_kind.h"
#include "support/desk.h"
#include "support/widget_hands.h"

namespace stockbook::bench {

inline constexpr int products = 200'000;
inline constexpr int large = 20'000;
inline constexpr int most = 200'000;
// The most rows that a workbook of the kind that the import reads can hold, and a round number below.
inline constexpr int widest_workbook = 60'000;

// What every case works on: a database of 200,000 products, each with stock in depots 01 and 02, the program's
// workstation, and the floor's own connection.
class Bench {
public:
    Bench(std::string database_address, std::string workbook_folder);

    // What is measured must not pay for the rows that were written to set it up.
    void settle();
    // The program's last notice must be this one.
    void expect(std::string_view notice);
    // The rounds of a case's common size, and of its largest. A save and an import, whose sides take a second or less
    // and need little setting up, take more of each.
    static constexpr int common_rounds = 21;
    static constexpr int largest_rounds = 15;
    static constexpr int short_common_rounds = 61;
    static constexpr int short_largest_rounds = 41;
    // The rows of a select as the database holds their texts, a line each, read through the floor's connection.
    std::string texts(const std::string& select) const;
    // The document "X" of this kind, audited or not, on stock as it was at the start, and no entry in the log.
    void store_document(const DocumentKind& kind, int lines, bool audited);
    // The figures that the lines of a document of this kind hold.
    static std::string figure_columns(const DocumentKind& kind);
    void near_half_cents(const DocumentKind& kind, bool audited, const std::string& own_lines);
    // 100,000 audited receipts of two lines each, unless they are there already.
    void make_many_receipts();

    const std::string database;
    const std::string workbooks;
    std::unique_ptr<test::Hands> hands = test::make_plain_hands();
    test::WidgetHands widgets;
    test::Desk desk{*hands, database};
    std::unique_ptr<Floor> floor = Floor::open(database);
    const bool on_postgres;
    // The modules whose postings are run; all where empty.
    std::vector<std::string_view> postings_of;
};

// The one value that a statement selects, as text; "NULL" for NULL.
std::string single_value(const Floor::Statement& statement, const Floor::Arguments& arguments = {});

// The cases, each beside the floors that it is held against.
void postings(Bench& bench);
void audit_among_many(Bench& bench);
void imports(Bench& bench);
void saves(Bench& bench);
void neighbour(Bench& bench);
void frames(Bench& bench);
void list(Bench& bench);
void stocktake_report(Bench& bench);

}  // namespace stockbook::bench
