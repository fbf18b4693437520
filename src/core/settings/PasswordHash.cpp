#include "core/settings/PasswordHash.h"

#include <sodium.h>

#include <QRegularExpression>

namespace password_hash {
namespace {

static_assert(kStationCosts.memory_kib * 1024 == crypto_pwhash_MEMLIMIT_INTERACTIVE);
static_assert(kStationCosts.passes == crypto_pwhash_OPSLIMIT_INTERACTIVE);

// Written by the test programs' support alone, before their tests run.
constinit Costs costs_in_force = kStationCosts;

// sodium_init picks the fastest Argon2 code for the processor and readies the random source that
// hashing draws its salt from. Checking and examining a hash draw nothing, and go on either way.
bool SodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Argon2id's encoded form: version, memory in KiB, passes, lanes, then salt and hash in unpadded
// base64. The digits are bounded so that no number can overflow while it is read.
const QRegularExpression& EncodedForm() {
  static const QRegularExpression form(
      QStringLiteral("^\\$argon2id\\$v=19\\$m=([0-9]{1,10}),t=([0-9]{1,10}),p=([0-9]{1,10})"
                     "\\$[A-Za-z0-9+/]+\\$[A-Za-z0-9+/]+$"));
  return form;
}

Examined Malformed() {
  return {Examined::Kind::kMalformed,
          QStringLiteral("something that starts like a password hash (\"$argon2\") but is not a "
                         "valid Argon2id hash as the station writes it: it is cut short, damaged "
                         "or of another kind")};
}

}  // namespace

Result<QString> Hash(const QString& password) {
  const Costs costs = costs_in_force;
  if (!SodiumReady()) {
    return Fault{
        QStringLiteral("libsodium, which makes the hash, could not be started (it "
                       "found no source of random numbers)")};
  }
  const QByteArray utf8 = password.toUtf8();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                        costs.passes, static_cast<size_t>(costs.memory_kib * 1024)) != 0) {
    return Fault{QStringLiteral("libsodium could not make its Argon2id hash with %1 KiB of memory "
                                "and %2 passes (most often the system is short of memory)")
                     .arg(QString::number(costs.memory_kib), QString::number(costs.passes))};
  }
  return QString::fromLatin1(out);
}

bool Verify(const QString& hash, const QString& password) {
  SodiumReady();
  // Never spend what a hash from elsewhere asks for: the costs are checked first.
  if (Examine(hash).kind != Examined::Kind::kValid) return false;
  const QByteArray stored = hash.toLatin1();
  const QByteArray utf8 = password.toUtf8();
  return crypto_pwhash_str_verify(stored.constData(), utf8.constData(),
                                  static_cast<unsigned long long>(utf8.size())) == 0;
}

Examined Examine(const QString& text) {
  if (!text.startsWith(QLatin1String("$argon2"))) return {};
  const QRegularExpressionMatch match = EncodedForm().match(text);
  if (!match.hasMatch()) return Malformed();
  const unsigned long long memory = match.captured(1).toULongLong();
  const unsigned long long passes = match.captured(2).toULongLong();
  const unsigned long long lanes = match.captured(3).toULongLong();
  if (memory > kMaxMemoryKib || passes > kMaxPasses || lanes > kMaxLanes) {
    return {Examined::Kind::kTooCostly,
            QStringLiteral("a password hash whose costs (m=%1, t=%2, p=%3) are beyond what the "
                           "station accepts (at most m=%4, t=%5, p=%6): checking a password "
                           "against it would take too much memory or time")
                .arg(match.captured(1), match.captured(2), match.captured(3),
                     QString::number(kMaxMemoryKib), QString::number(kMaxPasses),
                     QString::number(kMaxLanes))};
  }
  SodiumReady();
  const QByteArray stored = text.toLatin1();
  // libsodium decodes the whole text (salt and hash lengths, the base64 itself) without hashing;
  // -1 means it is no hash it can check.
  if (crypto_pwhash_str_needs_rehash(stored.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                     crypto_pwhash_MEMLIMIT_INTERACTIVE) == -1) {
    return Malformed();
  }
  return {Examined::Kind::kValid, {}};
}

bool IsHash(const QString& text) { return Examine(text).kind == Examined::Kind::kValid; }

Costs CostsInForce() { return costs_in_force; }

void SetCosts(Costs costs, CostsKey /*key*/) { costs_in_force = costs; }

}  // namespace password_hash
