#pragma once

// poppler writes the faults it meets in a file to stderr; this sends them to the log instead
// (category miravesta.pdf, at debug level), where QT_LOGGING_RULES can show them. Call before
// loading a document; once is enough, more calls do nothing.
void routePopplerMessages();
