#pragma once

class Prompts;
class ProcessStarter;

// Asks the service whether a newer build exists and, when the user agrees, starts the updater
// with the installer's address. Returns true when the program should end after start-up.
// An answer that is not a JSON object (a captive portal's sign-in page, an answer nested too
// deeply) is a failed check like an empty one: "[Error Checking Update]" is shown and start-up
// goes on. Never throws for anything the service sends.
bool runUpdateCheck(Prompts& prompts, ProcessStarter& starter);
