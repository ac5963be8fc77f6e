#include "export/zx0.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <limits>
#include <stdexcept>

namespace dithora {

namespace {

// Sizes are counted in bits; a stream's bytes are its bits / 8 rounded up, because literal and
// offset bytes are whole and only the last bit byte can be partly used. So the fewest bits give the
// fewest bytes.
using Cost = std::int32_t;
constexpr Cost Infinite = std::numeric_limits<Cost>::max() / 4;

constexpr Cost GammaBits(std::size_t value) {
    return 2 * static_cast<Cost>(std::bit_width(value)) - 1;
}
// The 1 bit, gamma'(h + 1) and the offset byte less the length bit it carries; the length's whole
// code, gamma(n - 1), is added by the caller.
constexpr Cost NewOffsetBits(std::size_t offset) {
    return 1 + GammaBits(((offset - 1) >> 7) + 1) + 7;
}
constexpr Cost EndBits = 1 + GammaBits(256);

// gamma(b + d) - gamma(b) never exceeds this for any b >= 1: an older candidate that leads a newer
// one by this much stays ahead for every later end.
constexpr Cost OvertakeBound(std::size_t distance) {
    return 2 * static_cast<Cost>(std::bit_width(distance + 1));
}

// Candidate starts of a block (literals, or a copy from the last offset) whose end is still open.
// Ending at p costs Key + (a term of p alone) + gamma(p - Start). A candidate with a key no smaller
// than a newer one's can never win again (its gamma grows at least as fast); a newcomer that an
// older one leads by OvertakeBound can never win. So the keys kept rise from the oldest to the
// newest and span less than OvertakeBound(65535): Capacity holds them all.
class CandidateStack {
public:
    struct Choice {
        Cost Value = Infinite;
        std::uint32_t Start = 0;
    };

    void Clear() {
        Size = 0;
        HasPending = false;
    }

    // A candidate that can't end where it starts: it waits until the first evaluation past its
    // start, so that it doesn't push out older ones that can still end there.
    void Push(std::uint32_t start, Cost key) {
        if (HasPending) {
            Insert(Pending);
        }
        Pending = {key, start};
        HasPending = true;
    }

    bool Empty() const { return Size == 0 && !HasPending; }

    Choice Evaluate(std::uint32_t end) {
        if (HasPending && Pending.Start < end) {
            Insert(Pending);
            HasPending = false;
        }
        Choice best;
        for (std::size_t i = 0; i < Size; ++i) {
            const Cost value = Items[i].Value + GammaBits(end - Items[i].Start);
            if (value < best.Value) {
                best = {value, Items[i].Start};
            }
        }
        return best;
    }

private:
    static constexpr std::size_t Capacity = 36;

    void Insert(Choice candidate) {
        while (Size > 0 && Items[Size - 1].Value >= candidate.Value) {
            --Size;
        }
        for (std::size_t i = 0; i < Size; ++i) {
            if (Items[i].Value + OvertakeBound(candidate.Start - Items[i].Start) <= candidate.Value) {
                return;
            }
        }
        if (Size == Capacity) {
            // Out of reach by the bound above; a hard stop rather than a write past the array.
            throw std::logic_error("ZX0 candidate stack overflow");
        }
        Items[Size++] = candidate;
    }

    // The counts first: a stack of a few candidates is read from one cache line.
    std::uint32_t Size = 0;
    bool HasPending = false;
    Choice Pending;
    std::array<Choice, Capacity> Items{};
};

enum class BlockKind { Literals, LastOffset, NewOffset };

struct Block {
    BlockKind Kind;
    std::size_t Length;
    std::size_t Offset;
};

// Everything the parse keeps per position: the cheapest way to have produced the first i bytes
// ending in a copy (of any offset) or in literals, and where each came from. The copies' own
// origins are found again by replaying one offset (OffsetChain).
struct PositionCosts {
    std::vector<Cost> BestCopy;
    std::vector<std::uint32_t> BestCopyOffset;
    std::vector<Cost> BestLiterals;
    std::vector<std::uint32_t> BestLiteralsStart;
    std::vector<Cost> Best;
};

// Bytes i - run .. i - 1 of data equal the bytes offset before them (run counted up to i).
struct Run {
    std::uint32_t Length = 0;
    std::uint32_t End = 0;
};

// The cheapest prefix for a copy from a new offset ending at i, by the copy's length: Best[i - n] +
// gamma(n - 1), minimised over 2 <= n <= length, extended as longer matches ask for it.
class NewOffsetPrefix {
public:
    explicit NewOffsetPrefix(const std::vector<Cost>& best)
        : Best(best), Values(best.size() + 1, Infinite), Lengths(best.size() + 1, 0) {}

    void Restart(std::size_t end) {
        End = end;
        Known = 1;
    }

    CandidateStack::Choice For(std::size_t length) {
        for (; Known < length; ++Known) {
            const std::size_t n = Known + 1;
            const Cost value = Best[End - n] + GammaBits(n - 1);
            const bool better = n == 2 || value < Values[Known];
            Values[n] = better ? value : Values[Known];
            Lengths[n] = better ? static_cast<std::uint32_t>(n) : Lengths[Known];
        }
        return {Values[length], Lengths[length]};
    }

private:
    const std::vector<Cost>& Best;
    std::size_t End = 0;
    std::size_t Known = 1;
    std::vector<Cost> Values;
    std::vector<std::uint32_t> Lengths;
};

// One offset's share of the parse, replayed from the start with the per-position costs known: for
// each position, the cheapest copy of this offset ending there and where it began, and the
// cheapest literals following such a copy (the offset still the last one).
struct OffsetChain {
    std::size_t Offset = 0;
    std::size_t Upto = 0;
    std::vector<Cost> Copy;
    // Where the copy ending at i came from: a last-offset copy from the literals ending at
    // RepeatStart, or (RepeatStart == None) a new-offset copy of NewLength bytes.
    std::vector<std::uint32_t> RepeatStart;
    std::vector<std::uint32_t> NewLength;
    std::vector<std::uint32_t> LiteralsStart;
};

constexpr std::uint32_t None = std::numeric_limits<std::uint32_t>::max();

// The step shared by the full parse and the replay of one offset, at position i for an offset whose
// match run includes byte i - 1: the literals ending at i - 1 (after a copy of this offset) become
// a start for a last-offset copy, and the cheapest copy of this offset ending at i is found.
struct CopyStep {
    Cost Literals;
    std::uint32_t LiteralsStart;
    Cost Copy;
    std::uint32_t RepeatStart;
    std::uint32_t NewLength;
};

// Pruning without loss. Holding offset o rather than the cheapest state's offset saves bits only
// through later copies from the last offset, and another path from the cheapest state reaches the
// same state with at most this many more bits (a copy from a new offset o in their place):
// - after literals ending at j where bytes j and j + 1 both match at o: NewOffsetBits(o) - 1 (a
//   copy of n >= 2 bytes becomes a new-offset copy; a copy of 1 byte followed, as it then must be in
//   a shortest stream, by a new offset, becomes one more literal: at most 8);
// - after a copy ending at i where bytes i and i + 1 both match at o: NewOffsetBits(o) - 11 (one
//   literal and a copy from o become one new-offset copy; longer literals split around a 2-byte
//   copy from o, which costs less than they do).
// A state beyond that margin never starts a shorter stream, so it is not kept as a start.
bool LiteralsMayWin(std::span<const std::uint8_t> data, std::size_t j, std::size_t offset, Cost literals,
                    Cost bestLiterals) {
    if (j + 1 < data.size() && data[j + 1] == data[j + 1 - offset]) {
        return literals < bestLiterals + NewOffsetBits(offset) - 1;
    }
    return true;
}

bool CopyMayWin(std::span<const std::uint8_t> data, std::size_t i, std::size_t offset, Cost copy,
                Cost bestCopy) {
    if (i + 1 < data.size() && data[i] == data[i - offset] && data[i + 1] == data[i + 1 - offset]) {
        return copy <= bestCopy + std::max(0, NewOffsetBits(offset) - 11);
    }
    return true;
}

// One offset's candidates and the match run it is in.
struct OffsetState {
    Run Match;
    CandidateStack Literals;
    CandidateStack Repeats;
};

CopyStep StepOffset(std::span<const std::uint8_t> data, const PositionCosts& costs, std::size_t i,
                    std::size_t offset, OffsetState& state, NewOffsetPrefix& prefix) {
    Run& run = state.Match;
    if (run.End != i - 1) {
        run.Length = 0;
        state.Repeats.Clear();
    }
    ++run.Length;
    run.End = static_cast<std::uint32_t>(i);

    CopyStep step{Infinite, None, Infinite, None, 0};
    const auto before = static_cast<std::uint32_t>(i - 1);
    if (!state.Literals.Empty()) {
        const CandidateStack::Choice lit = state.Literals.Evaluate(before);
        if (lit.Value < Infinite) {
            step.Literals = lit.Value + 8 * static_cast<Cost>(before) + 1;
            step.LiteralsStart = lit.Start;
            if (LiteralsMayWin(data, before, offset, step.Literals, costs.BestLiterals[before])) {
                state.Repeats.Push(before, step.Literals);
            }
        }
    }
    if (!state.Repeats.Empty()) {
        const CandidateStack::Choice repeat = state.Repeats.Evaluate(static_cast<std::uint32_t>(i));
        if (repeat.Value < Infinite) {
            step.Copy = repeat.Value + 1;
            step.RepeatStart = repeat.Start;
        }
    }
    if (run.Length >= 2) {
        const CandidateStack::Choice fresh = prefix.For(run.Length);
        if (fresh.Value < Infinite && fresh.Value + NewOffsetBits(offset) < step.Copy) {
            step.Copy = fresh.Value + NewOffsetBits(offset);
            step.RepeatStart = None;
            step.NewLength = fresh.Start;
        }
    }
    return step;
}

// Keeps the copy ending at i as a start for literals, once the cheapest copy there is known.
void KeepCopy(std::span<const std::uint8_t> data, const PositionCosts& costs, std::size_t i,
              std::size_t offset, Cost copy, CandidateStack& literals) {
    if (copy < Infinite && CopyMayWin(data, i, offset, copy, costs.BestCopy[i])) {
        literals.Push(static_cast<std::uint32_t>(i), copy - 8 * static_cast<Cost>(i));
    }
}

// The stream starts as if a copy of offset 1 had ended at position 0 costing -1 bit: the first
// literals carry no 0 bit in front.
void SeedStart(CandidateStack& literals) {
    literals.Push(0, -1);
}

PositionCosts Parse(std::span<const std::uint8_t> data) {
    const std::size_t n = data.size();
    const std::size_t maxOffset = std::min(n, Zx0MaxOffset);
    PositionCosts costs;
    costs.BestCopy.assign(n + 1, Infinite);
    costs.BestCopyOffset.assign(n + 1, 0);
    costs.BestLiterals.assign(n + 1, Infinite);
    costs.BestLiteralsStart.assign(n + 1, 0);
    costs.Best.assign(n + 1, Infinite);

    std::vector<OffsetState> offsets(maxOffset + 1);
    SeedStart(offsets[1].Literals);
    CandidateStack anyLiterals;
    SeedStart(anyLiterals);
    NewOffsetPrefix prefix(costs.Best);
    // Positions of each byte value so far, to visit only the offsets whose run goes on.
    std::array<std::vector<std::uint32_t>, 256> seen;
    std::vector<std::pair<std::uint32_t, Cost>> copies;
    copies.reserve(maxOffset + 1);

    for (std::size_t i = 1; i <= n; ++i) {
        const std::uint8_t byte = data[i - 1];
        prefix.Restart(i);
        copies.clear();
        const std::vector<std::uint32_t>& same = seen[byte];
        for (auto p = same.rbegin(); p != same.rend(); ++p) {
            const std::size_t offset = i - 1 - *p;
            if (offset > maxOffset) {
                break;
            }
            const CopyStep step = StepOffset(data, costs, i, offset, offsets[offset], prefix);
            if (step.Copy < Infinite) {
                copies.emplace_back(static_cast<std::uint32_t>(offset), step.Copy);
            }
            if (step.Copy < costs.BestCopy[i]) {
                costs.BestCopy[i] = step.Copy;
                costs.BestCopyOffset[i] = static_cast<std::uint32_t>(offset);
            }
        }
        for (const auto& [offset, copy] : copies) {
            KeepCopy(data, costs, i, offset, copy, offsets[offset].Literals);
        }
        seen[byte].push_back(static_cast<std::uint32_t>(i - 1));

        const CandidateStack::Choice lit = anyLiterals.Evaluate(static_cast<std::uint32_t>(i));
        costs.BestLiterals[i] = lit.Value + 8 * static_cast<Cost>(i) + 1;
        costs.BestLiteralsStart[i] = lit.Start;
        if (costs.BestCopy[i] < Infinite) {
            anyLiterals.Push(static_cast<std::uint32_t>(i), costs.BestCopy[i] - 8 * static_cast<Cost>(i));
        }
        costs.Best[i] = std::min(costs.BestCopy[i], costs.BestLiterals[i]);
    }
    return costs;
}

void Replay(std::span<const std::uint8_t> data, const PositionCosts& costs, std::size_t offset,
            std::size_t upto, OffsetChain& chain) {
    chain.Offset = offset;
    chain.Upto = upto;
    chain.Copy.assign(upto + 1, Infinite);
    chain.RepeatStart.assign(upto + 1, None);
    chain.NewLength.assign(upto + 1, 0);
    chain.LiteralsStart.assign(upto + 1, None);
    OffsetState state;
    if (offset == 1) {
        SeedStart(state.Literals);
    }
    NewOffsetPrefix prefix(costs.Best);
    for (std::size_t i = offset + 1; i <= upto; ++i) {
        if (data[i - 1] != data[i - 1 - offset]) {
            continue;
        }
        prefix.Restart(i);
        const CopyStep step = StepOffset(data, costs, i, offset, state, prefix);
        KeepCopy(data, costs, i, offset, step.Copy, state.Literals);
        chain.LiteralsStart[i - 1] = step.LiteralsStart;
        chain.Copy[i] = step.Copy;
        chain.RepeatStart[i] = step.RepeatStart;
        chain.NewLength[i] = step.NewLength;
    }
}

std::vector<Block> Backtrack(std::span<const std::uint8_t> data, const PositionCosts& costs) {
    std::vector<Block> blocks;
    OffsetChain chain;
    enum class State { AnyLiterals, Copy, ChainLiterals };
    std::size_t position = data.size();
    std::size_t offset = 0;
    auto fromBest = [&](std::size_t at) {
        if (costs.BestCopy[at] <= costs.BestLiterals[at]) {
            offset = costs.BestCopyOffset[at];
            return State::Copy;
        }
        return State::AnyLiterals;
    };
    State state = fromBest(position);
    while (position > 0) {
        switch (state) {
        case State::AnyLiterals: {
            const std::size_t start = costs.BestLiteralsStart[position];
            blocks.push_back({BlockKind::Literals, position - start, 0});
            position = start;
            if (position > 0) {
                offset = costs.BestCopyOffset[position];
                state = State::Copy;
            }
            break;
        }
        case State::Copy: {
            if (chain.Offset != offset || chain.Upto < position) {
                Replay(data, costs, offset, position, chain);
            }
            assert(chain.Copy[position] < Infinite);
            if (chain.RepeatStart[position] != None) {
                const std::size_t start = chain.RepeatStart[position];
                blocks.push_back({BlockKind::LastOffset, position - start, offset});
                position = start;
                state = State::ChainLiterals;
            } else {
                const std::size_t length = chain.NewLength[position];
                blocks.push_back({BlockKind::NewOffset, length, offset});
                position -= length;
                state = fromBest(position);
            }
            break;
        }
        case State::ChainLiterals: {
            const std::size_t start = chain.LiteralsStart[position];
            assert(start != None);
            blocks.push_back({BlockKind::Literals, position - start, 0});
            position = start;
            state = State::Copy;
            break;
        }
        }
    }
    std::reverse(blocks.begin(), blocks.end());
    return blocks;
}

class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : Out(out) {}

    void Bit(bool bit) {
        if (IntoLastByte) {
            IntoLastByte = false;
            if (bit) {
                Out.back() |= 1;
            }
            return;
        }
        if (Mask == 0) {
            BitByte = Out.size();
            Out.push_back(0);
            Mask = 0x80;
        }
        if (bit) {
            Out[BitByte] |= Mask;
        }
        Mask >>= 1;
    }

    void Gamma(std::size_t value, bool invert = false) {
        for (int shift = static_cast<int>(std::bit_width(value)) - 2; shift >= 0; --shift) {
            Bit(false);
            Bit((((value >> shift) & 1) != 0) != invert);
        }
        Bit(true);
    }

    void Byte(std::uint8_t byte) { Out.push_back(byte); }

    // The next bit goes into bit 0 of the byte just written.
    void NextBitIntoLastByte() { IntoLastByte = true; }

private:
    std::vector<std::uint8_t>& Out;
    std::size_t BitByte = 0;
    unsigned Mask = 0;
    bool IntoLastByte = false;
};

void Emit(std::span<const std::uint8_t> data, const std::vector<Block>& blocks,
          std::vector<std::uint8_t>& out) {
    BitWriter writer(out);
    std::size_t position = 0;
    for (const Block& block : blocks) {
        switch (block.Kind) {
        case BlockKind::Literals:
            if (position > 0) {
                writer.Bit(false);
            }
            writer.Gamma(block.Length);
            for (std::size_t i = 0; i < block.Length; ++i) {
                writer.Byte(data[position + i]);
            }
            break;
        case BlockKind::LastOffset:
            writer.Bit(false);
            writer.Gamma(block.Length);
            break;
        case BlockKind::NewOffset: {
            const std::size_t high = (block.Offset - 1) >> 7;
            const std::size_t low = (block.Offset - 1) & 0x7F;
            writer.Bit(true);
            writer.Gamma(high + 1, true);
            writer.Byte(static_cast<std::uint8_t>((0x7F - low) << 1));
            writer.NextBitIntoLastByte();
            writer.Gamma(block.Length - 1);
            break;
        }
        }
        position += block.Length;
    }
    writer.Bit(true);
    writer.Gamma(256, true);
}

// Reads the stream strictly: every byte fetch and every value is checked against the stream's end
// and the output still to come.
class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> stream) : Stream(stream) {}

    std::optional<std::uint8_t> Byte() {
        if (Position >= Stream.size()) {
            return std::nullopt;
        }
        return Stream[Position++];
    }

    std::optional<bool> Bit() {
        if (Mask == 0) {
            const std::optional<std::uint8_t> byte = Byte();
            if (!byte) {
                return std::nullopt;
            }
            Current = *byte;
            Mask = 0x80;
        }
        const bool bit = (Current & Mask) != 0;
        Mask >>= 1;
        return bit;
    }

    // gamma(v) (gamma'(v) when invert) whose first stop-or-go bit is already read as `stop`;
    // nothing past limit.
    std::optional<std::size_t> GammaAfter(bool stop, std::size_t limit, bool invert = false) {
        std::size_t value = 1;
        while (!stop) {
            const std::optional<bool> bit = Bit();
            if (!bit) {
                return std::nullopt;
            }
            value = 2 * value + ((*bit != invert) ? 1 : 0);
            if (value > limit) {
                return std::nullopt;
            }
            const std::optional<bool> next = Bit();
            if (!next) {
                return std::nullopt;
            }
            stop = *next;
        }
        if (value > limit) {
            return std::nullopt;
        }
        return value;
    }

    std::optional<std::size_t> Gamma(std::size_t limit, bool invert = false) {
        const std::optional<bool> first = Bit();
        if (!first) {
            return std::nullopt;
        }
        return GammaAfter(*first, limit, invert);
    }

    std::size_t BytesRead() const { return Position; }

private:
    std::span<const std::uint8_t> Stream;
    std::size_t Position = 0;
    std::uint8_t Current = 0;
    unsigned Mask = 0;
};

} // namespace

std::vector<std::uint8_t> CompressZx0(std::span<const std::uint8_t> data) {
    if (data.size() > Zx0MaxInput) {
        throw std::invalid_argument("ZX0 input larger than 65535 bytes");
    }
    std::vector<std::uint8_t> out;
    if (data.empty()) {
        return out;
    }
    const PositionCosts costs = Parse(data);
    const std::vector<Block> blocks = Backtrack(data, costs);
    Emit(data, blocks, out);
    assert(out.size() == static_cast<std::size_t>(costs.Best.back() + EndBits + 7) / 8);
    return out;
}

Zx0Stream CompressZx0Layers(std::span<const std::uint8_t> layers, std::size_t layerSize) {
    Zx0Stream stream;
    if (layerSize == 0) {
        return stream;
    }
    for (std::size_t start = 0; start + layerSize <= layers.size(); start += layerSize) {
        const std::vector<std::uint8_t> layer = CompressZx0(layers.subspan(start, layerSize));
        stream.Bytes.insert(stream.Bytes.end(), layer.begin(), layer.end());
        stream.LayerEndOffsets.push_back(static_cast<std::int32_t>(stream.Bytes.size()));
    }
    return stream;
}

std::optional<Zx0Decoded> DecodeZx0(std::span<const std::uint8_t> stream, std::size_t expectedSize) {
    Zx0Decoded decoded;
    if (expectedSize == 0) {
        return decoded;
    }
    std::vector<std::uint8_t>& out = decoded.Bytes;
    out.reserve(expectedSize);
    BitReader reader(stream);
    std::size_t lastOffset = 1;
    // After literals a 0 bit means a copy from the last offset; after a copy, literals.
    bool afterLiterals = false;
    bool newOffset = false;
    for (;;) {
        const std::size_t left = expectedSize - out.size();
        if (newOffset) {
            const std::optional<std::size_t> high = reader.Gamma(256, true);
            if (!high) {
                return std::nullopt;
            }
            if (*high == 256) {
                if (left != 0) {
                    return std::nullopt;
                }
                decoded.StreamBytesRead = reader.BytesRead();
                return decoded;
            }
            const std::optional<std::uint8_t> low = reader.Byte();
            if (!low) {
                return std::nullopt;
            }
            lastOffset = *high * 128 - (*low >> 1);
            const std::optional<std::size_t> length = reader.GammaAfter((*low & 1) != 0, left);
            if (!length || *length + 1 > left || lastOffset > out.size()) {
                return std::nullopt;
            }
            for (std::size_t i = 0; i <= *length; ++i) {
                out.push_back(out[out.size() - lastOffset]);
            }
            afterLiterals = false;
        } else if (afterLiterals) {
            const std::optional<std::size_t> length = reader.Gamma(left);
            if (!length || lastOffset > out.size()) {
                return std::nullopt;
            }
            for (std::size_t i = 0; i < *length; ++i) {
                out.push_back(out[out.size() - lastOffset]);
            }
            afterLiterals = false;
        } else {
            const std::optional<std::size_t> length = reader.Gamma(left);
            if (!length) {
                return std::nullopt;
            }
            for (std::size_t i = 0; i < *length; ++i) {
                const std::optional<std::uint8_t> byte = reader.Byte();
                if (!byte) {
                    return std::nullopt;
                }
                out.push_back(*byte);
            }
            afterLiterals = true;
        }
        const std::optional<bool> kind = reader.Bit();
        if (!kind) {
            return std::nullopt;
        }
        newOffset = *kind;
    }
}

} // namespace dithora
