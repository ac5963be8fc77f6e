#pragma once
// How the pixels of a layer sit in its bytes. The default is the one every export has always had: the
// leftmost pixel of a byte in bit 7, and the pixels counted straight through row ends, so a byte can
// hold the end of one row and the start of the next. Displays that fetch a row at a time want each row
// to start on a byte (RowPad), and some controllers shift the leftmost pixel out of bit 0 (LsbFirst).

namespace dithora {

enum class BitOrder {
    MsbFirst, // the first of a byte's eight pixels in bit 7
    LsbFirst, // the first in bit 0
};

struct DataLayout {
    BitOrder Order = BitOrder::MsbFirst;
    // Each row starts on a new byte; the last byte of a row is completed with white (zero) bits, so a
    // layer holds ceil(width / 8) x height bytes.
    bool RowPad = false;

    bool IsDefault() const { return Order == BitOrder::MsbFirst && !RowPad; }
    friend bool operator==(const DataLayout&, const DataLayout&) = default;
};

} // namespace dithora
