#include "portal/engine_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace portal {

bool hasRenderNode(const QString& driDir) {
    const QDir dir(driDir);
    for (const QFileInfo& node : dir.entryInfoList({QStringLiteral("renderD*")}, QDir::System | QDir::Files))
        if (node.isReadable() && node.isWritable())
            return true;
    return false;
}

QByteArray withFlags(const QByteArray& flags, const QByteArray& extra) {
    QByteArray out = flags.trimmed();
    for (const QByteArray& flag : extra.split(' ')) {
        if (flag.isEmpty() || out.split(' ').contains(flag))
            continue;
        if (!out.isEmpty())
            out += ' ';
        out += flag;
    }
    return out;
}

void applyEngineSettings() {
    // The engine starts a second zygote for helpers that run without a sandbox; the portal starts
    // none, and the idle zygote holds some 50 MiB resident. Such a helper, if one is ever needed,
    // is started directly instead.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            withFlags(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), "--no-unsandboxed-zygote"));
    if (hasRenderNode()) {
        // The engine's GPU compositing shares its textures with the window's context.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        return;
    }
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", withFlags(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), "--disable-gpu"));
}

} // namespace portal
