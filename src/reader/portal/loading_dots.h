#pragma once

#include <QString>

namespace portal {

// One tick of the loading strip's dots: the text for phase `tag`, and the phase moved on.
QString nextLoadingDots(int& tag);

} // namespace portal
