/*
 * Converts text to its search form, returning it unchanged when every character already keeps that
 * form.
 */
#include "platform/text_form.h"

QString searchForm(const QString& text) {
    bool plain = true;
    for (const QChar c : text)
        plain = plain && keepsSearchForm(c);
    if (plain)
        return text;
    QString out = text.normalized(QString::NormalizationForm_KC);
    out.remove(QChar(u'\0'));
    return out;
}
