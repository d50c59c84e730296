// Runs replay scripts; docs/replay.md describes them.

#include <fstream>
#include <iostream>

#include "replay/player.h"
#include "support/scratch_folder.h"

namespace stockbook::test {
namespace {

struct Options {
    std::optional<std::string> database;
    bool widgets = false;
    Script::Mode mode = Script::Mode::compare;
    std::vector<std::string> files;
};

std::optional<Options> parse_options(const std::vector<std::string>& words) {
    Options options;
    for (auto word = words.begin(); word != words.end(); ++word) {
        // As the last word, `--database` has no value to take, so it falls through to the `--`
        // branch and is refused like an unknown option. A single `-` does not start with `--` and
        // counts as a file.
        if (*word == "--database" && word + 1 != words.end()) {
            options.database = *++word;
        } else if (*word == "--widgets") {
            options.widgets = true;
        } else if (*word == "--print") {
            options.mode = Script::Mode::print;
        } else if (word->starts_with("--")) {
            return {};
        } else {
            options.files.push_back(*word);
        }
    }
    if (options.files.empty()) return {};
    return options;
}

bool replay(const std::string& file, const Options& options, Hands& hands) {
    std::ifstream opened;
    if (file != "-") opened.open(file);
    // For `-` nothing is opened, and a stream that was never opened still tests as good. A
    // directory needs its own check, since opening one for reading can succeed.
    if (!opened || std::filesystem::is_directory(file)) throw std::runtime_error("cannot read " + file);

    Script script(file == "-" ? std::cin : opened, file, options.mode);
    std::optional<ScratchFolder> folder;
    // The scratch folder is made only when no database is named. `folder` is declared outside this
    // statement so that it outlasts the temporary Player that uses the file in it.
    Player(script, hands, options.database ? *options.database : folder.emplace().file("replay.db")).play();
    return !script.failed();
}

}  // namespace
}  // namespace stockbook::test

// Ends with 0 when every script passed, 1 at the first that fails or throws, leaving later files
// unplayed, and 2 for a bad command line.
int main(int argc, char** argv) {
    using namespace stockbook::test;
    const auto options = parse_options({argv + 1, argv + argc});
    if (!options) {
        std::cerr << "usage: replay [--database URL] [--widgets] [--print] FILE...\n";
        return 2;
    }
    try {
        const auto hands = options->widgets ? make_widget_hands() : make_plain_hands();
        for (const std::string& file : options->files) {
            if (!replay(file, *options, *hands)) return 1;
        }
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "replay: " << error.what() << '\n';
        return 1;
    }
}
