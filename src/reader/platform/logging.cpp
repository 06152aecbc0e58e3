/*
 * Defines the reader's logging categories, each named miravesta followed by its area, showing info
 * messages and above unless QT_LOGGING_RULES says otherwise.
 */
#include "platform/logging.h"

Q_LOGGING_CATEGORY(lcStore, "miravesta.store", QtInfoMsg)
Q_LOGGING_CATEGORY(lcService, "miravesta.service", QtInfoMsg)
Q_LOGGING_CATEGORY(lcBooks, "miravesta.books", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPortal, "miravesta.portal", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAnnotations, "miravesta.annotations", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSearch, "miravesta.search", QtInfoMsg)
Q_LOGGING_CATEGORY(lcReading, "miravesta.reading", QtInfoMsg)
Q_LOGGING_CATEGORY(lcApp, "miravesta.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcView, "miravesta.view", QtInfoMsg)
