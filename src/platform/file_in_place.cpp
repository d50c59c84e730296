/*
 * Replaces a file as a whole: the caller's function fills a fresh dot-named neighbour, which takes
 * over the former file's permissions and is then renamed onto the target.
 */
#include "platform/file_in_place.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <random>

namespace stockbook {
namespace {

// Unlike a temporary folder, the same folder lets the finished file take the target's place in one step.
std::filesystem::path unused_name_beside(const std::filesystem::path& target) {
    std::random_device device;
    while (true) {
        std::array<char, 9> hex{};
        std::snprintf(hex.data(), hex.size(), "%08x", static_cast<unsigned>(device()));
        std::filesystem::path beside = target;
        beside.replace_filename("." + target.filename().string() + "." + hex.data() + ".part");
        std::error_code failed;
        // The status of the name itself is asked for, so that a link whose target is gone still
        // counts as taken.
        if (!std::filesystem::exists(std::filesystem::symlink_status(beside, failed))) return beside;
    }
}

}  // namespace

bool write_in_place(const std::string& path, const std::function<bool(const std::string& beside)>& write) {
    std::error_code failed;
    std::filesystem::path target = std::filesystem::weakly_canonical(path, failed);
    if (failed) target = path;
    const std::filesystem::path beside = unused_name_beside(target);
    const auto remove_beside = [&beside] {
        std::error_code ignored;
        std::filesystem::remove(beside, ignored);
    };
    try {
        if (!write(beside.string())) {
            remove_beside();
            return false;
        }
    } catch (...) {
        remove_beside();
        throw;
    }
    // As writing over the file would have kept them.
    const auto former = std::filesystem::status(target, failed);
    // A failure to carry the permissions over does not stop the replacement, as the rename sets
    // `failed` anew and its outcome alone decides the result.
    if (!failed) std::filesystem::permissions(beside, former.permissions(), failed);
    std::filesystem::rename(beside, target, failed);
    if (failed) remove_beside();
    return !failed;
}

}  // namespace stockbook
