#pragma once

#include <QString>

// The stored login password: an Argon2id hash, or a plain value from an older database
// that is accepted until the next change.
namespace kelumbar::store {

// The hashed form of a new password ("$argon2id$..."); empty if hashing failed.
QString hashPassword(const QString& password);
bool isHashed(const QString& stored);
// Exact comparison, letter case significant; a hashed value is checked against its salt.
bool checkPassword(const QString& typed, const QString& stored);

} // namespace kelumbar::store
