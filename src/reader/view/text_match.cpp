#include "view/text_match.h"

#include <algorithm>

namespace view {

namespace {

bool isWordChar(QChar c) {
    return c.isLetterOrNumber();
}

} // namespace

QList<TextMatch> findTextMatches(const QString& haystack, const QString& needle, bool matchCase,
                                 bool wholeWord) {
    QList<TextMatch> matches;
    if (needle.isEmpty())
        return matches;
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const qsizetype n = needle.size();
    qsizetype from = 0;
    while (from <= haystack.size() - n) {
        const qsizetype at = haystack.indexOf(needle, from, cs);
        if (at < 0)
            break;
        const bool boundedBefore = at == 0 || !isWordChar(haystack.at(at - 1));
        const bool boundedAfter = at + n >= haystack.size() || !isWordChar(haystack.at(at + n));
        if (!wholeWord || (boundedBefore && boundedAfter)) {
            matches.append({int(at), int(n)});
            from = at + n;
        } else {
            // A rejected candidate may still overlap the start of a valid word further on.
            from = at + 1;
        }
    }
    return matches;
}

QList<QRectF> mergeLineBoxes(const QList<QRectF>& boxes) {
    QList<QRectF> merged;
    for (const QRectF& box : boxes) {
        if (box.isEmpty())
            continue;
        if (!merged.isEmpty()) {
            QRectF& run = merged.last();
            const double overlap = std::min(run.bottom(), box.bottom()) - std::max(run.top(), box.top());
            if (overlap >= 0.5 * std::min(run.height(), box.height()) && box.left() >= run.left()) {
                run = run.united(box);
                continue;
            }
        }
        merged.append(box);
    }
    return merged;
}

} // namespace view
