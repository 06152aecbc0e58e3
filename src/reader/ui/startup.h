#pragma once

#include "platform/folders.h"
#include "store/database.h"

#include <QElapsedTimer>
#include <QString>
#include <exception>

class Prompts;
class ProcessStarter;

// What the start-up steps made, before any part of the reader is built from it.
struct Startup {
    // Started just before the steps, when the splash has appeared: the splash's pause counts from
    // here.
    QElapsedTimer clock;
    // The user accepted an update: the program ends once the event loop runs.
    bool terminateRequested = false;
    // A step failed; the steps after it did not run and the values below stay empty.
    bool failed = false;
    Folders folders;
    QString deviceId;
    // The GUI thread's connection (UniCon); workers open their own on its file. Closed when a
    // step failed.
    Database database;
};

// Runs the start-up steps in order: the update check, the folders, the removal of stray part
// files, the device id and the local database. A failing step is logged with its cause and shown
// as "[E002] - Error Running Application. Please Check Your Connection".
Startup runStartupSteps(Prompts& prompts, ProcessStarter& starter);

// Logs why start-up failed and shows the user the one text for it.
void reportStartupFailure(Prompts& prompts, const char* cause);
