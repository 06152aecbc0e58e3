#pragma once

#include <QByteArray>
#include <QString>

namespace portal {

// Settings of the portal's browser engine that must be in place before the QApplication exists.
// The program, the GUI tests and the memory benchmark call it first thing, so all three run the
// engine the same way.
//
// Without a GPU (no render node under /dev/dri, as on a virtual machine or under Xvfb) the portal
// draws in software: otherwise Qt loads a software OpenGL stack (Mesa's llvmpipe, some 50-60 MiB
// resident) into the reader just to composite one web page. The engine starts no idle zygote for
// helpers without a sandbox. Settings the user made in the environment are kept.
void applyEngineSettings();

// The pieces, for tests.
bool hasRenderNode(const QString& driDir = QStringLiteral("/dev/dri"));
// The engine's command-line flags with `extra` added, each flag once.
QByteArray withFlags(const QByteArray& flags, const QByteArray& extra);

} // namespace portal
