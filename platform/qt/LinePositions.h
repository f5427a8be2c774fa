#pragma once
// The x of every position along one laid-out line of text, for the large
// line entry: what the toolkit's text layout would give for the whole line,
// without laying it out. One advance per UTF-16 unit (measured once per
// character and font), summed into an index with one entry per block of
// characters, so a position's x costs at most a block of look-ups and a
// change re-sums only from the block it touches.
//
// Reproduces the toolkit's layout: positions are kept in 1/64 pixel as the
// layout keeps them, so that the caret and a click at the end of a line of
// megabytes land where the layout draws the characters; control characters
// measure as the spaces they are drawn as; a surrogate pair's width goes
// with its first half; marks take no room. Held to that by
// large_line_edit_test (ClicksLandOnTheDrawnCharacters,
// ScrollsToKeepTheCaretInView).

#include <QChar>
#include <QFont>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tamsel::qt {

// Positions are in units of 1/64 pixel.
constexpr std::int64_t kPositionUnit = 64;

inline int ToUnits(qreal pixels)
{
    return qRound(pixels * kPositionUnit);
}

inline std::int64_t ToPixels(std::int64_t units)
{
    return (units + kPositionUnit / 2) / kPositionUnit;
}

// Drawn as a space, as the toolkit's line edit does, to avoid boxes.
inline bool ShownAsSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || u == 0x2028 || u == 0x2029 || u == 0xFFFC;
}

class LinePositions {
public:
    // Positions along `text`, which must outlive this and be reindexed
    // after every change.
    explicit LinePositions(const QString& text) : text_(text) {}

    // Takes the widths of `font`; the index is redone by the next
    // reindexFrom(0).
    void setFont(const QFont& font);
    // The text changed from `pos` on.
    void reindexFrom(qsizetype pos);

    int advanceAt(qsizetype i) const;
    std::int64_t xOf(qsizetype pos) const;
    // The character under x (the text's length past its end).
    qsizetype positionAt(std::int64_t x) const;
    std::int64_t width() const { return blockX_.back(); }

private:
    int slowAdvance(qsizetype i) const;

    const QString& text_;
    QFont font_;
    // blockX_[k]: x of character k * kBlock; the last entry is the width.
    std::vector<std::int64_t> blockX_{0, 0};
    mutable std::vector<int> advances_; // per UTF-16 unit, -1 not yet measured
    mutable std::unordered_map<char32_t, int> wideAdvances_; // beyond the BMP
    int spaceAdvance_ = 0;
    int replacementAdvance_ = 0;
};

} // namespace tamsel::qt
