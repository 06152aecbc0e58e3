/*
 * Defines the updater's log category; info and above are on by default.
 */
#include "updater/updater_log.h"

Q_LOGGING_CATEGORY(lcUpdater, "miravesta.updater", QtInfoMsg)
