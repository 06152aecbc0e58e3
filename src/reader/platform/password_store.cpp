/*
 * Stores passwords in the desktop keyring through QtKeychain, running each asynchronous job to its
 * end inside a local event loop. When a write fails, the password goes into an in-memory map for
 * this run only. load looks in that map before the keyring, and remove clears both.
 */
#include "platform/password_store.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace {

// QtKeychain jobs are asynchronous; the reader needs the answer before it goes on.
template <class Job> bool runJob(Job& job) {
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    // The job lives on the caller's stack, so it must not delete itself when it finishes.
    job.setAutoDelete(false);
    job.start();
    loop.exec();
    return job.error() == QKeychain::NoError;
}

} // namespace

KeyringPasswordStore::KeyringPasswordStore(QString service) : service_(std::move(service)) {}

void KeyringPasswordStore::save(const QString& userId, const QString& password) {
    QKeychain::WritePasswordJob job(service_);
    // No fallback to plain storage: without a keyring the write fails and the run-only map takes
    // the password.
    job.setInsecureFallback(false);
    job.setKey(userId);
    job.setTextData(password);
    const bool stored = runJob(job);
    // The lock is taken only after the job, so a slow keyring never keeps other threads out of the
    // map.
    QMutexLocker lock(&mutex_);
    // A stored password replaces any run-only copy left by an earlier failed save.
    if (stored)
        runOnly_.remove(userId);
    else
        runOnly_.insert(userId, password);
}

std::optional<QString> KeyringPasswordStore::load(const QString& userId) {
    {
        QMutexLocker lock(&mutex_);
        auto it = runOnly_.constFind(userId);
        if (it != runOnly_.constEnd())
            return *it;
    }
    QKeychain::ReadPasswordJob job(service_);
    job.setInsecureFallback(false);
    job.setKey(userId);
    // A failed read, a missing entry included, gives no password.
    if (!runJob(job))
        return std::nullopt;
    return job.textData();
}

void KeyringPasswordStore::remove(const QString& userId) {
    {
        QMutexLocker lock(&mutex_);
        runOnly_.remove(userId);
    }
    QKeychain::DeletePasswordJob job(service_);
    job.setInsecureFallback(false);
    job.setKey(userId);
    // The job's result is ignored.
    runJob(job);
}
