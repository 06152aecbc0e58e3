#pragma once

#include <QString>

// The form in which page texts are stored and searched and search texts compared with them:
// compatibility-normalised (NFKC), so that a ligature such as "ﬁ" is "fi" and a letter followed by
// a combining mark is the one letter, whichever way the PDF or the keyboard gave it; and without
// NUL characters, which would cut the text short in the database's comparisons.
QString searchForm(const QString& text);

// True when searchForm() leaves this character alone on its own (it may still combine with a
// mark that follows it).
inline bool keepsSearchForm(QChar c) {
    // Below U+00A0 nothing has a compatibility form; U+00A0 itself becomes a blank.
    return c.unicode() < 0xa0 && c.unicode() != 0;
}
