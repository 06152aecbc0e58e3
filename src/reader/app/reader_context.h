#pragma once

#include "app/folders.h"
#include "store/database.h"
#include "store/user_store.h"

class Prompts;
class PasswordStore;
class ProcessStarter;

// What the reader's windows and tasks share: set once by start-up, then read. The connection
// belongs to the GUI thread; a task opens its own on DatabaseFile.
struct ReaderContext {
    Prompts* prompts = nullptr;
    PasswordStore* passwords = nullptr;
    ProcessStarter* starter = nullptr;

    Folders folders;
    QString DeviceId;
    QString DatabaseFile;
    SignedInUser user;
    Database UniCon;
};
