#include "platform/logging.h"

Q_LOGGING_CATEGORY(lcStore, "miravesta.store")
Q_LOGGING_CATEGORY(lcService, "miravesta.service")
Q_LOGGING_CATEGORY(lcBooks, "miravesta.books")
Q_LOGGING_CATEGORY(lcPortal, "miravesta.portal")
Q_LOGGING_CATEGORY(lcAnnotations, "miravesta.annotations")
Q_LOGGING_CATEGORY(lcSearch, "miravesta.search")
Q_LOGGING_CATEGORY(lcReading, "miravesta.reading")
Q_LOGGING_CATEGORY(lcApp, "miravesta.app")
