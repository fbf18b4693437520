#pragma once

#include <QString>

// Programmer passwords are kept only as libsodium Argon2id hashes (crypto_pwhash_str with the
// interactive limits). Passwords are hashed as their UTF-8 bytes; comparison stays exact.
namespace password_hash {

QString Hash(const QString& password);
bool Verify(const QString& hash, const QString& password);
// Whether text is a hash this station made (and not a password written in the clear).
bool IsHash(const QString& text);

}  // namespace password_hash
