#include "search/hit_excerpt.h"

namespace pageindex {

namespace {

// How much of the page stands before the match: enough to read the word in its sentence, while
// the match stays within the grid cell's width.
constexpr int kLead = 40;

QString oneLine(const QString& text) {
    QString out;
    out.reserve(text.size());
    bool blank = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            blank = true;
            continue;
        }
        if (blank && !out.isEmpty())
            out += u' ';
        blank = false;
        out += c;
    }
    return out;
}

} // namespace

QString hitExcerpt(const QString& pageText, const QString& searched, int maxLength) {
    QString text = oneLine(pageText);
    const QString needle = oneLine(searched);
    qsizetype at = needle.isEmpty() ? -1 : text.indexOf(needle, 0, Qt::CaseInsensitive);
    if (at < 0 && !needle.isEmpty()) {
        // The stored text may hold a ligature or a full-width form where the search has the
        // plain letters.
        const QString normalised = text.normalized(QString::NormalizationForm_KC);
        at = normalised.indexOf(needle.normalized(QString::NormalizationForm_KC), 0, Qt::CaseInsensitive);
        if (at >= 0)
            text = normalised;
    }
    if (at <= kLead)
        return text.left(maxLength);
    qsizetype start = at - kLead;
    // Start at a word's beginning, unless the word before the match is longer than the lead.
    const qsizetype blank = text.indexOf(u' ', start);
    if (blank >= 0 && blank < at)
        start = blank + 1;
    return QStringLiteral("…") + text.mid(start, maxLength - 1);
}

} // namespace pageindex
