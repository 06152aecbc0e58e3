/*
 * Defines the network log category, with messages below info off by default.
 */
#include "net/net_log.h"

Q_LOGGING_CATEGORY(lcNet, "miravesta.net", QtInfoMsg)
