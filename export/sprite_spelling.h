#pragma once
// How the sprite choices are spelt as text, the same in every program: the cell size "WxH" and the
// plane list "mask,1,2".

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace dithora {

// "WxH", each a whole number from 1; nothing for anything else.
std::optional<std::pair<int, int>> ParseCellSize(std::string_view text);
// "mask,1,2": names separated by commas, each mask or a layer number 1 to 3, none twice.
std::optional<std::vector<int>> ParsePlanes(std::string_view text);

} // namespace dithora
