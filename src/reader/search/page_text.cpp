#include "search/page_text.h"

#include "platform/text_form.h"

namespace pageindex {

QString linesWithCrLf(const QString& layoutText) {
    qsizetype end = layoutText.size();
    while (end > 0 && (layoutText[end - 1] == u'\f' || layoutText[end - 1] == u'\n'))
        --end;
    QString out;
    out.reserve(end + end / 32);
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = layoutText[i];
        if (c == u'\n')
            out += QStringLiteral("\r\n");
        else
            out += c;
    }
    return out;
}

QString storedLayoutText(QStringView layoutText) {
    qsizetype end = layoutText.size();
    while (end > 0 && (layoutText[end - 1] == u'\f' || layoutText[end - 1] == u'\n'))
        --end;
    QString out(end, Qt::Uninitialized);
    QChar* o = out.data();
    for (qsizetype i = 0; i < end; ++i)
        o[i] = layoutText[i] == u'\n' ? QChar(u' ') : layoutText[i];
    // A blank and a line break are both left alone by the normalisation and join nothing around
    // them, so normalising after the breaks became blanks gives what normalising before did.
    return searchForm(out);
}

QString storedPageText(const QString& pageText) {
    QString out = searchForm(pageText);
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return out;
}

} // namespace pageindex
