#pragma once

#include "platform/password_store.h"

#include <map>

namespace testsupport {

// A keyring that lives in the test; `available = false` plays a desktop with no keyring.
class MemoryPasswords : public PasswordStore {
public:
    void save(const QString& userId, const QString& password) override {
        if (available)
            stored[userId] = password;
    }
    std::optional<QString> load(const QString& userId) override {
        auto it = stored.find(userId);
        if (it == stored.end())
            return std::nullopt;
        return it->second;
    }
    void remove(const QString& userId) override { stored.erase(userId); }

    bool available = true;
    std::map<QString, QString> stored;
};

} // namespace testsupport
