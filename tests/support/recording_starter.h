#pragma once

#include "platform/process_starter.h"

#include <vector>

namespace testsupport {

// Records the programs the code under test would start, and starts none.
class RecordingStarter : public ProcessStarter {
public:
    struct Call {
        QString program;
        QStringList arguments;
    };
    bool startDetached(const QString& program, const QStringList& arguments) override {
        calls.push_back({program, arguments});
        return true;
    }
    std::vector<Call> calls;
};

// A password store that only remembers for the test.
} // namespace testsupport
