#pragma once

#include <QString>

namespace pageindex {

// The words of a listed page around the first place its text holds `searched` (letter case
// ignored, compatibility forms alike), on one line: a few words before it, then as much as
// `maxLength` characters allow. A text cut at its start begins with "…". When the text does not
// hold `searched` literally, its beginning is shown.
QString hitExcerpt(const QString& pageText, const QString& searched, int maxLength = 400);

} // namespace pageindex
