#pragma once

#include <QLoggingCategory>

// One category per area of the reader, so a user reporting a fault can switch on just that area
// with QT_LOGGING_RULES (for example "miravesta.books.debug=true"); debug messages are off unless
// a rule switches them on. Every failure that becomes a
// message box is logged here with its cause; the box itself shows only the system's text.
Q_DECLARE_LOGGING_CATEGORY(lcStore)
Q_DECLARE_LOGGING_CATEGORY(lcService)
Q_DECLARE_LOGGING_CATEGORY(lcBooks)
Q_DECLARE_LOGGING_CATEGORY(lcPortal)
Q_DECLARE_LOGGING_CATEGORY(lcAnnotations)
Q_DECLARE_LOGGING_CATEGORY(lcSearch)
Q_DECLARE_LOGGING_CATEGORY(lcReading)
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcView)
