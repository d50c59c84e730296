#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace stockbook::test {

// A replay script as it is read: steps, and under each what it must print.
// It reads no further than it has to, so that another program can hold a conversation through it.
class Script {
public:
    enum class Mode { compare, print };

    Script(std::istream& input, std::string name, Mode mode) : input_(input), name_(std::move(name)), mode_(mode) {}

    // Nothing at the end, and after a failure.
    std::optional<std::string> next_step();
    void print(const std::string& text);
    // The step that was read last cannot be carried out.
    void fail(const std::string& reason);

    bool failed() const { return failed_; }

private:
    std::optional<std::string> next_line();
    void report(int line, const std::string& message);

    std::istream& input_;
    std::string name_;
    Mode mode_;
    int line_ = 0;
    int step_line_ = 0;
    bool over_ = false;
    bool failed_ = false;
};

// Blanks part words, and double quotes keep a text together.
std::vector<std::string> split_words(const std::string& step);

}  // namespace stockbook::test
