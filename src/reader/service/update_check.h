#pragma once

#include <stdexcept>

class Prompts;
class ProcessStarter;

// The answer of the update check was not JSON; start-up reports it and stops.
class UpdateAnswerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Asks the service whether a newer build exists and, when the user agrees, starts the updater
// with the installer's address. Returns true when the program should end after start-up.
// Throws UpdateAnswerError for an answer that is not JSON.
bool runUpdateCheck(Prompts& prompts, ProcessStarter& starter);
