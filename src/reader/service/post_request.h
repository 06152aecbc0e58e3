#pragma once

#include "net/http_client.h"

#include <QString>

class Prompts;

// Posts and returns the answer text; every failure (and an empty body) gives empty text, after
// errorText, when given, was shown under "ERROR CODES". Safe from any thread.
QString PostRequest(const net::HttpRequest& request, const QString& errorText, Prompts& prompts);

// The same post with its result: ok only with a non-empty answer. An answer over the request's cap
// shows no box (tooLarge says so): the caller tells the user what it means.
net::HttpResult PostRequestResult(const net::HttpRequest& request, const QString& errorText,
                                  Prompts& prompts);

// An owner-less box with one OK button.
void ShowMessageBox(Prompts& prompts, const QString& text, const QString& caption);
