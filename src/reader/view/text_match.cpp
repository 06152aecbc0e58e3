#include "view/text_match.h"

#include "platform/text_form.h"

#include <algorithm>

namespace view {

namespace {

bool isWordChar(QChar c) {
    return c.isLetterOrNumber();
}

// A text in its search form, with the range of the original each of its positions comes from.
struct SearchFormText {
    QString text;
    QList<int> from; // per position: the start of its run in the original
    QList<int> to;   // per position: the end of its run in the original
};

// Each run of a character, its low surrogate and the marks that follow it is put in search form on
// its own, so every position of the result maps back to the characters it came from.
SearchFormText withOrigins(const QString& original) {
    SearchFormText out;
    out.text.reserve(original.size());
    out.from.reserve(original.size());
    out.to.reserve(original.size());
    const qsizetype n = original.size();
    for (qsizetype i = 0; i < n;) {
        qsizetype end = i + 1;
        if (original.at(i).isHighSurrogate() && end < n && original.at(end).isLowSurrogate())
            ++end;
        while (end < n && original.at(end).isMark())
            ++end;
        if (end == i + 1 && keepsSearchForm(original.at(i))) {
            out.text += original.at(i);
            out.from.append(int(i));
            out.to.append(int(end));
        } else {
            const QString run = searchForm(original.mid(i, end - i));
            out.text += run;
            for (qsizetype k = 0; k < run.size(); ++k) {
                out.from.append(int(i));
                out.to.append(int(end));
            }
        }
        i = end;
    }
    return out;
}

} // namespace

QList<TextMatch> findTextMatches(const QString& original, const QString& wanted, bool matchCase,
                                 bool wholeWord) {
    QList<TextMatch> matches;
    // Both sides in the search form, as the index and its search compare them; the matches are
    // given back in positions of the original text.
    const QString needle = searchForm(wanted);
    if (needle.isEmpty())
        return matches;
    const SearchFormText form = withOrigins(original);
    const QString& haystack = form.text;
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
            const int start = form.from[at];
            const int end = form.to[at + n - 1];
            // A match that ends inside a ligature still covers the whole ligature's character.
            if (matches.isEmpty() || start >= matches.last().start + matches.last().length)
                matches.append({start, end - start});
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
