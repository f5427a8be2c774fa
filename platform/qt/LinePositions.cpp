// Positions along a laid-out line; see LinePositions.h.

#include "platform/qt/LinePositions.h"

#include <QFontMetricsF>

#include <algorithm>

namespace tamsel::qt {

namespace {

// Characters per entry of the position index: finding the x of a position
// costs at most this many table look-ups.
constexpr qsizetype kBlock = 1024;

} // namespace

void LinePositions::setFont(const QFont& font)
{
    font_ = font;
    const QFontMetricsF fm(font_);
    advances_.assign(0x10000, -1);
    spaceAdvance_ = ToUnits(fm.horizontalAdvance(u' '));
    replacementAdvance_ = ToUnits(fm.horizontalAdvance(QChar(0xFFFD)));
    for (char16_t u = 0; u < 0x20; ++u)
        advances_[u] = spaceAdvance_;
    for (char16_t u = 0x20; u < 0x7F; ++u)
        advances_[u] = ToUnits(fm.horizontalAdvance(QChar(u)));
    wideAdvances_.clear();
}

int LinePositions::advanceAt(qsizetype i) const
{
    const int w = advances_[text_[i].unicode()];
    return w >= 0 ? w : slowAdvance(i);
}

int LinePositions::slowAdvance(qsizetype i) const
{
    // Characters met for the first time; surrogates always come here, a
    // pair's width going with its first half.
    const QChar c = text_[i];
    if (c.isHighSurrogate()) {
        if (i + 1 >= text_.size() || !text_[i + 1].isLowSurrogate())
            return replacementAdvance_;
        const char32_t code = QChar::surrogateToUcs4(c, text_[i + 1]);
        auto [it, added] = wideAdvances_.try_emplace(code, 0);
        if (added)
            it->second = ToUnits(QFontMetricsF(font_).horizontalAdvance(QString(text_.constData() + i, 2)));
        return it->second;
    }
    if (c.isLowSurrogate())
        return i > 0 && text_[i - 1].isHighSurrogate() ? 0 : replacementAdvance_;
    int w = 0;
    if (ShownAsSpace(c))
        w = spaceAdvance_;
    else if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_Enclosing)
        w = ToUnits(QFontMetricsF(font_).horizontalAdvance(c));
    advances_[c.unicode()] = w;
    return w;
}

void LinePositions::reindexFrom(qsizetype pos)
{
    // A character's width may depend on the one after it (a surrogate pair).
    const qsizetype n = text_.size();
    const qsizetype blocks = n / kBlock;
    // Entries up to the block that holds pos - 1 are still right.
    const auto from = static_cast<std::size_t>(std::min(
        std::max<qsizetype>(0, pos - 1) / kBlock, static_cast<qsizetype>(blockX_.size()) - 2));
    std::int64_t x = blockX_[from];
    blockX_.resize(static_cast<std::size_t>(blocks) + 2);
    for (auto k = static_cast<qsizetype>(from); k <= blocks; ++k) {
        blockX_[static_cast<std::size_t>(k)] = x;
        const qsizetype end = std::min(n, (k + 1) * kBlock);
        for (qsizetype i = k * kBlock; i < end; ++i)
            x += advanceAt(i);
    }
    blockX_.back() = x;
}

std::int64_t LinePositions::xOf(qsizetype pos) const
{
    const qsizetype k = pos / kBlock;
    std::int64_t x = blockX_[static_cast<std::size_t>(k)];
    for (qsizetype i = k * kBlock; i < pos; ++i)
        x += advanceAt(i);
    return x;
}

qsizetype LinePositions::positionAt(std::int64_t x) const
{
    const qsizetype n = text_.size();
    if (x < 0)
        return 0;
    if (x >= width())
        return n;
    const auto last = blockX_.begin() + static_cast<std::ptrdiff_t>(n / kBlock) + 1;
    const qsizetype k = std::upper_bound(blockX_.begin(), last, x) - blockX_.begin() - 1;
    std::int64_t cur = blockX_[static_cast<std::size_t>(k)];
    for (qsizetype i = k * kBlock; i < n; ++i) {
        cur += advanceAt(i);
        if (cur > x)
            return i;
    }
    return n;
}

} // namespace tamsel::qt
