#include "core/settings/PasswordHash.h"

#include <sodium.h>

#include <stdexcept>

namespace password_hash {
namespace {

void EnsureSodium() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium could not be initialised");
}

}  // namespace

QString Hash(const QString& password) {
  EnsureSodium();
  const QByteArray utf8 = password.toUtf8();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                        crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    throw std::runtime_error("out of memory while hashing the password");
  }
  return QString::fromLatin1(out);
}

bool Verify(const QString& hash, const QString& password) {
  EnsureSodium();
  const QByteArray stored = hash.toLatin1();
  const QByteArray utf8 = password.toUtf8();
  return crypto_pwhash_str_verify(stored.constData(), utf8.constData(),
                                  static_cast<unsigned long long>(utf8.size())) == 0;
}

bool IsHash(const QString& text) {
  EnsureSodium();
  if (!text.startsWith(QLatin1String(crypto_pwhash_argon2id_STRPREFIX))) return false;
  const QByteArray stored = text.toLatin1();
  // -1 means the text is not a hash of this kind at all.
  return crypto_pwhash_str_needs_rehash(stored.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != -1;
}

}  // namespace password_hash
