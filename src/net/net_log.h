#pragma once

#include <QLoggingCategory>

// Posts and downloads of both programs; switch on with QT_LOGGING_RULES="miravesta.net.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcNet)
