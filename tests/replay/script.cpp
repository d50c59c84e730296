/*
 * Reads a replay script line by line and holds what the program prints against the expectations
 * under each step. next_step hands out a step, and in compare mode print then takes one
 * expectation for each text that the step prints. An expectation that next_step still meets was
 * never printed, and is reported. The first report ends the script: after it next_step returns
 * nothing and print does nothing.
 */
#include "replay/script.h"

#include <iostream>

namespace stockbook::test {
namespace {

constexpr const char* blanks = " \t";

bool is_expectation(const std::string& line) {
    return line.starts_with("> ") || line == ">";
}

std::string expected_text(const std::string& line) {
    // A bare ">" is one character long, where substr(2) would throw; cut at its size it expects an
    // empty text.
    return line.substr(std::min<std::size_t>(2, line.size()));
}

std::string difference(const std::string& expected, const std::string& actual) {
    return "expected: " + expected + "\n    actual: " + actual;
}

}  // namespace

std::optional<std::string> Script::next_line() {
    for (std::string line; std::getline(input_, line);) {
        ++line_;
        if (line.ends_with('\r')) line.pop_back();
        line.erase(0, line.find_first_not_of(blanks));
        if (!line.empty() && !line.starts_with('#')) return line;
    }
    return {};
}

std::optional<std::string> Script::next_step() {
    while (!over_) {
        auto line = next_line();
        if (!line) {
            over_ = true;
        } else if (!is_expectation(*line)) {
            step_line_ = line_;
            return line;
        } else if (mode_ == Mode::compare) {
            report(line_, difference(expected_text(*line), "(nothing more)"));
        }
    }
    return {};
}

void Script::print(const std::string& text) {
    if (over_) return;
    if (mode_ == Mode::print) {
        std::cout << text << std::endl;
        return;
    }
    // If this takes a step off the input, nothing is lost, as the report ends the script.
    const auto line = next_line();
    if (!line || !is_expectation(*line)) return report(step_line_, difference("(nothing more)", text));
    if (expected_text(*line) != text) report(line_, difference(expected_text(*line), text));
}

void Script::fail(const std::string& reason) {
    if (!failed_) report(step_line_, reason);
}

void Script::report(int line, const std::string& message) {
    std::cerr << name_ << ':' << line << ": " << message << '\n';
    over_ = failed_ = true;
}

std::vector<std::string> split_words(const std::string& step) {
    std::vector<std::string> words;
    for (auto start = step.find_first_not_of(blanks); start != std::string::npos;) {
        const bool quoted = step[start] == '"';
        // `++start` passes the opening quote, so `set "a b" ""` gives three words: set, a b, and
        // an empty one.
        const auto end = quoted ? step.find('"', ++start) : step.find_first_of(blanks, start);
        if (quoted && end == std::string::npos) throw std::runtime_error("a double quote is not closed");
        words.push_back(step.substr(start, end - start));
        start = end == std::string::npos ? end : step.find_first_not_of(blanks, end + 1);
    }
    return words;
}

}  // namespace stockbook::test
