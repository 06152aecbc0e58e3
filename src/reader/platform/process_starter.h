#pragma once

#include <QString>
#include <QStringList>

// Starts other programs as an argument list, never through a shell string.
class ProcessStarter {
public:
    virtual ~ProcessStarter() = default;
    virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;
};

class QtProcessStarter : public ProcessStarter {
public:
    bool startDetached(const QString& program, const QStringList& arguments) override;
};

// The updater: beside the reader's own program when it is there, else the bare name for PATH.
QString updaterProgram();
