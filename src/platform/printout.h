#pragma once

#include <string>
#include <vector>

namespace stockbook {

// What goes on paper: a table under a title. Title, fields and headings repeat on every page.
struct Printout {
    struct Field {
        std::string label;
        std::string text;
    };
    struct Heading {
        std::string text;
        bool right_aligned = false;
        // In half-width characters. A column grows with its content.
        int min_width = 0;
    };
    struct Line {
        std::vector<std::string> cells;
        // The first cell of a total runs on over the empty ones beside it.
        bool is_total = false;
    };

    std::string title;
    std::vector<Field> fields;
    std::vector<Heading> headings;
    std::vector<Line> lines;
};

}  // namespace stockbook
