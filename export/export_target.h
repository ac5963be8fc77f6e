#pragma once
// What the export writes to, and in which assembler's words: the choices the export dialog holds as
// radio button indexes, converted where the dialog hands them over.

#include <optional>

namespace dithora {

// The targets in the order the export dialog lists them. A value outside these (only by a cast)
// exports nothing.
enum TExportTarget : int { TargetTextFile = 0, TargetClipboard = 1, TargetBinaryFile = 2 };
// Z80 ".db" or 68k "dc.b". A value outside these (only by a cast) is taken as 68k.
enum TAsmDialect : int { DialectZ80 = 0, Dialect68k = 1 };

// The target the radio button of this index names; nothing for an index no button has (-1: none).
inline std::optional<TExportTarget> ExportTargetOf(int index) {
    if (index == TargetTextFile || index == TargetClipboard || index == TargetBinaryFile) {
        return static_cast<TExportTarget>(index);
    }
    return std::nullopt;
}

// The dialect the radio button of this index names: 0 Z80, any other 68k.
inline TAsmDialect AsmDialectOf(int index) {
    return index == 0 ? DialectZ80 : Dialect68k;
}

} // namespace dithora
