/*
 * Makes and checks the names the exported data goes by, and builds the size constants that both
 * the assembler text and the C source use. LayerLabelName is where a named layer is spelt, so
 * labels, equates and C arrays agree. The names are joined from the symbol as given; checking it
 * is left to IsValidSymbol.
 */
#include "export/data_names.h"

#include "export/export_texts.h"

namespace dithora {

namespace {

// Plain ranges instead of isalpha: the result does not depend on the locale, and bytes of UTF-8
// text above 127 are refused.
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

bool IsValidSymbol(std::string_view symbol) {
    if (symbol.empty() || symbol.size() > MaxSymbolLength || !IsLetter(symbol.front())) {
        return false;
    }
    for (const char c : symbol) {
        if (!IsLetter(c) && !IsDigit(c)) {
            return false;
        }
    }
    return true;
}

std::string InvalidSymbolText(std::string_view shownSymbol) {
    return "invalid symbol '" + std::string(shownSymbol) +
           "': use a letter or _ followed by letters, digits or _ (at most " +
           std::to_string(MaxSymbolLength) + " characters)";
}

// Unusable characters at the start add nothing, as symbol is still empty. "my pic-2!" becomes
// "my_pic_2_" and then "my_pic_2"; "3d" becomes "_3d".
std::string SymbolFromName(std::string_view name) {
    std::string symbol;
    for (const char c : name) {
        if (IsLetter(c) || IsDigit(c)) {
            symbol += c;
        } else if (!symbol.empty() && symbol.back() != '_') {
            symbol += '_';
        }
    }
    while (!symbol.empty() && symbol.back() == '_') {
        symbol.pop_back();
    }
    if (!symbol.empty() && IsDigit(symbol.front())) {
        symbol.insert(symbol.begin(), '_');
    }
    // Cut last, so that the underscore put before a digit counts towards the limit.
    if (symbol.size() > MaxSymbolLength) {
        symbol.resize(MaxSymbolLength);
    }
    return symbol;
}

std::vector<Equate> DataEquates(std::string_view symbol, int width, int height, int colorCount,
                                std::size_t layerSize, std::span<const std::int32_t> rleLayerEnds) {
    const std::string stem(symbol);
    std::vector<Equate> equates = {
        {stem + "_width", width},
        {stem + "_height", height},
        {stem + "_levels", colorCount},
        {stem + "_layer_size", static_cast<std::int64_t>(layerSize)},
    };
    for (std::size_t n = 0; n < rleLayerEnds.size(); ++n) {
        equates.push_back({LayerLabelName(symbol, static_cast<int>(n + 1)) + "_end", rleLayerEnds[n]});
    }
    return equates;
}

std::string LayerLabelName(std::string_view symbol, int n) {
    if (symbol.empty()) {
        return std::string(texts::LayerWord) + std::to_string(n);
    }
    return std::string(symbol) + "_layer" + std::to_string(n);
}

std::string EquateLine(const Equate& equate, TAsmDialect asmDialect) {
    return equate.Name + std::string(asmDialect == DialectZ80 ? texts::EquateZ80 : texts::Equate68k) +
           std::to_string(equate.Value);
}

} // namespace dithora
