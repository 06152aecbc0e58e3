#pragma once

#include <QList>
#include <QRectF>
#include <QString>

namespace view {

// One match as a range of UTF-16 positions in the searched text.
struct TextMatch {
    int start = 0;
    int length = 0;
    friend bool operator==(const TextMatch&, const TextMatch&) = default;
};

// Every match of `wanted` in `original`, left to right and not overlapping, both compared in
// their search form (searchForm(): "ﬁ" matches "fi", a letter and its combining mark the composed
// letter), the matches given as positions of `original`. Without `matchCase` the comparison
// ignores letter case. With `wholeWord` a match counts only when the character before it and the
// character after it (where there are any) are neither a letter nor a digit. A text whose search
// form is empty matches nothing.
QList<TextMatch> findTextMatches(const QString& original, const QString& wanted, bool matchCase,
                                 bool wholeWord);

// Joins the boxes of consecutive characters (in text order) into one box per run on a line, so
// that a word or a selection is drawn as a few boxes rather than one per letter. A box joins the
// run before it when the two overlap by at least half the smaller height and it does not start
// left of the run's start.
QList<QRectF> mergeLineBoxes(const QList<QRectF>& boxes);

} // namespace view
