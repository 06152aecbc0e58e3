/*
 * Points HOME, the XDG data, cache and config folders and TMPDIR into subfolders of one temporary
 * folder for the object's lifetime, and puts back the earlier values on destruction.
 */
#include "support/temp_home.h"

#include <QDir>

namespace testsupport {

namespace {
const char* const kVars[] = {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "TMPDIR"};
}

TempHome::TempHome() {
    // Taken before any qputenv below, so the destructor puts back the values from before this
    // object.
    for (const char* v : kVars)
        saved_[v] = qgetenv(v);
    const QString root = dir_.path();
    for (const char* sub : {"data", "cache", "config", "tmp"})
        QDir(root).mkpath(QString::fromLatin1(sub));
    qputenv("HOME", root.toUtf8());
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CACHE_HOME", (root + QStringLiteral("/cache")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
    qputenv("TMPDIR", (root + QStringLiteral("/tmp")).toUtf8());
}

TempHome::~TempHome() {
    for (const auto& [k, v] : saved_) {
        // A variable that was unset or empty before ends up unset.
        if (v.isEmpty())
            qunsetenv(k.constData());
        else
            qputenv(k.constData(), v);
    }
}

QString TempHome::dataHome() const {
    return dir_.path() + QStringLiteral("/data");
}

} // namespace testsupport
