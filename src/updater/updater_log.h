#pragma once

#include <QLoggingCategory>

// The updater's failures with their causes; switch on with QT_LOGGING_RULES="miravesta.updater.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcUpdater)
