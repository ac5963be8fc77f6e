/*
 * Parses the spelt sprite choices strictly: both parsers cut the text at its separators and refuse
 * all of it if one piece is wrong, so a caller never gets a partial result.
 */
#include "export/sprite_spelling.h"

#include "export/sprite_layout.h"

#include <algorithm>
#include <charconv>

namespace dithora {

namespace {

std::optional<int> Positive(std::string_view text) {
    int value = 0;
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return std::nullopt;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits must run to the end, so "16a" fails; a number too big for int comes back as an error.
    if (error != std::errc() || end != text.data() + text.size() || value < 1) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<std::pair<int, int>> ParseCellSize(std::string_view text) {
    const auto x = text.find_first_of("xX");
    if (x == std::string_view::npos) {
        return std::nullopt;
    }
    const auto width = Positive(text.substr(0, x));
    // A second x lands in the height and fails there: "16x24x2" leaves "24x2".
    const auto height = Positive(text.substr(x + 1));
    if (!width || !height) {
        return std::nullopt;
    }
    return std::pair{*width, *height};
}

std::optional<std::vector<int>> ParsePlanes(std::string_view text) {
    std::vector<int> planes;
    while (true) {
        const auto comma = text.find(',');
        const std::string_view name = text.substr(0, comma);
        int plane = -1;
        if (name == "mask") {
            plane = MaskPlane;
        } else if (name.size() == 1 && name[0] >= '1' && name[0] <= '3') {
            plane = name[0] - '0';
        }
        // -1 marks an unknown name. Empty names stay unknown too, so "" and "1," are refused.
        if (plane < 0 || std::find(planes.begin(), planes.end(), plane) != planes.end()) {
            return std::nullopt;
        }
        planes.push_back(plane);
        if (comma == std::string_view::npos) {
            return planes;
        }
        text.remove_prefix(comma + 1);
    }
}

} // namespace dithora
