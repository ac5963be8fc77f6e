#include "platform/bitmap.h"
#include "platform/vcl_errors.h"

namespace dithora {
void TBitmap::LoadFromFile(const std::string& fileName) { throw EFOpenError(fileName); }
void TBitmap::LoadFromBytes(std::span<const std::uint8_t>) { throw EInvalidGraphic(); }
} // namespace dithora
